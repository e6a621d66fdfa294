#include "tests/peers/server/TlsFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/SysUtils.h"

namespace kxattack {

namespace {

std::string MadeFolder(const std::filesystem::path& base) {
  std::string pattern = (base / "kx-tls-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw Exception(pattern + ": " + std::strerror(errno));
  return pattern + "/";
}

}  // namespace

TTlsFolder::TTlsFolder(const std::filesystem::path& base) : FFolder(MadeFolder(base)) {
  try {
    FFiles = kxtls::MakeTlsFiles(FFolder);
  } catch (...) {
    ::rmdir(FFolder.c_str());
    throw;
  }
}

TTlsFolder::~TTlsFolder() {
  kxtls::RemoveTlsFiles(FFiles);
  ::rmdir(FFolder.c_str());
}

msgserver::TMsgServerSettings TlsServerSettings(const kxtls::TTlsFiles& files) {
  msgserver::TMsgServerSettings settings;
  settings.TlsCertFile = files.ServerCertFile;
  settings.TlsKeyFile = files.ServerKeyFile;
  settings.TlsCaFile = files.CaFile;
  return settings;
}

}  // namespace kxattack
