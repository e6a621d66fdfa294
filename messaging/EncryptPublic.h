// Password cipher front end: decides whether to encipher at all (the mode and
// the user's registry switch "DisableEncrypt"), chooses SM4 (64 lower-case hex
// digits) when the host's permission service allows it and two-key triple DES
// (32 upper-case digits) otherwise, and derives the cipher key. Nothing here
// logs or keeps a key or a password.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "messaging/DESKey.h"

// A service call: 0 and Output set on success.
using TServiceCall = std::function<int(const std::string& Service, const std::string& Input, std::string& Output)>;

// Key types: 0 uses Key as it is; 1 to 4 derive the key from that base key.
// Modes: 1 always works; 2 works unless the registry switch disables it; any
// other returns Text unchanged. Failures raise Exception with the routine's
// name in brackets.
class TPasswordCipher {
 public:
  // CheckService answers "svc_Checkgm"; SettingsFileName holds the base keys
  // and masks, read when a key is first derived.
  TPasswordCipher(TServiceCall CheckService, std::string SettingsFileName);

  std::string Encrypt(int KeyType, const std::string& Key, const std::string& Text, uint8_t Mode);
  // A text of 64 characters is an SM4 cipher text, any other a DES one.
  std::string Decrypt(int KeyType, const std::string& Key, const std::string& Text, uint8_t Mode);

  // Asks the service until it has answered; true when it allowed SM4.
  bool IsSmCipherAllowed();
  // -1 until answered, then the answer ("IsAllow"), -2 for a non-numeric one.
  int SmPermission() const { return FSmPermission.load(); }

 private:
  std::string CipherKey(int KeyType, const std::string& Key);

  TServiceCall FCheckService;
  std::string FSettingsFileName;
  std::atomic<int> FSmPermission{-1};
  std::mutex FSettingsLock;
  std::optional<TCipherKeySettings> FSettings;
};

// False when "\Software\Dudavi\Login" of the current user holds
// DisableEncrypt = "Yes" (exactly); read on every call.
bool IsEncryptEnabled();

// The process's cipher: the host's "svc_Checkgm" through CallServiceE and the
// settings file beside the host executable.
TPasswordCipher& ProcessPasswordCipher();
std::string kxEncryptEx(int KeyType, const std::string& Key, const std::string& Text, uint8_t Mode);
std::string kxDecryptEx(int KeyType, const std::string& Key, const std::string& Text, uint8_t Mode);
