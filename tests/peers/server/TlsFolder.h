// Throw-away TLS files for the tests and the bench, and the message
// server's TLS settings that read them.
#pragma once

#include <filesystem>
#include <string>

#include "peers/middleware/MsgServer.h"
#include "peers/tls/CertMaker.h"

namespace kxattack {

// The certificates, keys and PKCS#12 file of kxtls::MakeTlsFiles in a
// folder of their own, made under base; the files and the folder are
// removed when it is destroyed. Raises Exception when the folder cannot be
// made, and what MakeTlsFiles raises.
class TTlsFolder {
 public:
  explicit TTlsFolder(const std::filesystem::path& base);
  ~TTlsFolder();
  TTlsFolder(const TTlsFolder&) = delete;
  TTlsFolder& operator=(const TTlsFolder&) = delete;

  const kxtls::TTlsFiles& Files() const { return FFiles; }

 private:
  std::string FFolder;
  kxtls::TTlsFiles FFiles;
};

// The message server's default settings, over TLS with the server's
// certificate and key of files and their CA.
msgserver::TMsgServerSettings TlsServerSettings(const kxtls::TTlsFiles& files);

}  // namespace kxattack
