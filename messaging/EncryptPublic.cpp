#include "messaging/EncryptPublic.h"

#include "host_services/Tuxedo.h"
#include "messaging/d3des.h"
#include "messaging/kxPackage.h"
#include "messaging/sm_encrypt.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace {

constexpr size_t kSmCipherLength = 64;
constexpr size_t kDesShortestRefused = 17;
constexpr size_t kDesCipherLength = 32;

// Serialises every use of the DES routines of the process.
TCriticalSection gDesLock;

bool ShouldWork(uint8_t mode) {
  const bool enabled = IsEncryptEnabled();  // read whatever the mode
  return mode == 1 || (mode == 2 && enabled);
}

}  // namespace

bool IsEncryptEnabled() {
  TRegistry registry;
  if (!registry.OpenKeyReadOnly("\\Software\\Dudavi\\Login")) return true;
  const bool disabled = registry.ReadString("DisableEncrypt") == "Yes";
  registry.CloseKey();
  return !disabled;
}

TPasswordCipher::TPasswordCipher(TServiceCall CheckService, std::string SettingsFileName)
    : FCheckService(std::move(CheckService)), FSettingsFileName(std::move(SettingsFileName)) {}

bool TPasswordCipher::IsSmCipherAllowed() {
  if (FSmPermission.load() == -1) {
    try {
      std::string reply;
      if (FCheckService("svc_Checkgm", "", reply) == 0) {
        TkxPackage items;
        items.Clear();
        items.SetText(reply);
        std::string allow;
        if (items.GetValue("IsAllow", allow)) {
          int answer = 0;
          FSmPermission.store(TryStrToInt(allow, answer) ? answer : -2);
        }
      }
    } catch (...) {
      // An unanswered question is asked again on the next call.
    }
  }
  return FSmPermission.load() == 1;
}

std::string TPasswordCipher::CipherKey(int KeyType, const std::string& Key) {
  if (KeyType == 0) return Key;
  // A wrong argument is named as such, whatever state the settings are in.
  CheckCipherKeyArguments(KeyType, Key);
  std::lock_guard<std::mutex> lock(FSettingsLock);
  if (!FSettings) FSettings = LoadCipherKeySettings(FSettingsFileName);
  return DeriveCipherKey(*FSettings, KeyType, Key);
}

std::string TPasswordCipher::Encrypt(int KeyType, const std::string& Key, const std::string& Text, uint8_t Mode) {
  const bool sm = IsSmCipherAllowed();
  if (!ShouldWork(Mode)) return Text;
  const std::string key = CipherKey(KeyType, Key);
  if (sm) return EncryptSM4(key, Text);
  char out[kDesCipherLength + 1];
  int code;
  {
    std::lock_guard<TCriticalSection> lock(gDesLock);
    code = DesEncryptHex(key.c_str(), Text.c_str(), out);
  }
  if (code == -1) throw Exception("[kxEncryptEx]密钥或密码的长度越界!");
  if (code != 0) throw Exception(Format("[kxEncryptEx]加密密码操作发生未知错误(%d)!", code));
  return out;
}

std::string TPasswordCipher::Decrypt(int KeyType, const std::string& Key, const std::string& Text, uint8_t Mode) {
  if (!ShouldWork(Mode)) return Text;
  if (Text.size() == kSmCipherLength) return DecryptSM4(CipherKey(KeyType, Key), Text);
  if (Trim(Text).empty()) return std::string();
  if (Text.size() >= kDesShortestRefused && Text.size() < kDesCipherLength)
    throw Exception("[kxDecryptEx]密码的长度越界!");
  const std::string key = CipherKey(KeyType, Key);
  char out[17];
  int code;
  {
    std::lock_guard<TCriticalSection> lock(gDesLock);
    code = DesDecryptHex(key.c_str(), Text.c_str(), out);
  }
  if (code == -1) throw Exception("[kxDecryptEx]密钥或密码的长度越界!");
  if (code != 0) throw Exception(Format("[kxDecryptEx]解密密码操作发生未知错误(%d)!", code));
  return out;
}

TPasswordCipher& ProcessPasswordCipher() {
  static TPasswordCipher cipher(CallServiceE, CipherKeySettingsFileName());
  return cipher;
}

std::string kxEncryptEx(int KeyType, const std::string& Key, const std::string& Text, uint8_t Mode) {
  return ProcessPasswordCipher().Encrypt(KeyType, Key, Text, Mode);
}

std::string kxDecryptEx(int KeyType, const std::string& Key, const std::string& Text, uint8_t Mode) {
  return ProcessPasswordCipher().Decrypt(KeyType, Key, Text, Mode);
}
