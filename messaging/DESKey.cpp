#include "messaging/DESKey.h"

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace {

constexpr const char* kSection = "PasswordCipher";
constexpr size_t kBaseKeyLength = 15;
constexpr size_t kMaskBytes = 16;

[[noreturn]] void RaiseBadSetting(const std::string& name, const std::string& fileName) {
  throw Exception(Format("[DeriveCipherKey]加密设置%s缺失或无效(%s)!", name.c_str(), fileName.c_str()));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string ReadBaseKey(const TIniFile& ini, const std::string& name) {
  const std::string value = ini.ReadString(kSection, name, "");
  if (value.size() != kBaseKeyLength) RaiseBadSetting(name, ini.FileName());
  for (char c : value)
    if (c < 0x20 || c > 0x7E) RaiseBadSetting(name, ini.FileName());
  return value;
}

std::string ReadMask(const TIniFile& ini, const std::string& name) {
  const std::string hex = ini.ReadString(kSection, name, "");
  if (hex.size() != 2 * kMaskBytes) RaiseBadSetting(name, ini.FileName());
  std::string mask(kMaskBytes, '\0');
  for (size_t i = 0; i < kMaskBytes; ++i) {
    const int high = HexDigit(hex[2 * i]);
    const int low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) RaiseBadSetting(name, ini.FileName());
    mask[i] = static_cast<char>(high << 4 | low);
  }
  return mask;
}

}  // namespace

TCipherKeySettings LoadCipherKeySettings(const std::string& FileName) {
  const TIniFile ini(FileName);
  TCipherKeySettings settings;
  for (size_t i = 0; i < settings.BaseKeys.size(); ++i)
    settings.BaseKeys[i] = ReadBaseKey(ini, "BaseKey" + std::to_string(i + 1));
  settings.MaskA = ReadMask(ini, "MaskA");
  settings.MaskB = ReadMask(ini, "MaskB");
  return settings;
}

std::string CipherKeySettingsFileName() { return GetHostExeFolder() + "kxcipher.ini"; }

void CheckCipherKeyArguments(int KeyType, const std::string& Key) {
  if (KeyType < 1 || KeyType > 4) throw Exception("密钥类型错误");
  if (Key.size() > kBaseKeyLength) throw Exception("初始密钥长度不能大于15");
}

std::string DeriveCipherKey(const TCipherKeySettings& Settings, int KeyType, const std::string& Key) {
  CheckCipherKeyArguments(KeyType, Key);
  std::string working = Settings.BaseKeys[static_cast<size_t>(KeyType - 1)];
  for (size_t i = 0; i < Key.size(); ++i) working[i] = static_cast<char>(Key[i] ^ Settings.MaskA[i]);
  for (size_t i = 0; i < kBaseKeyLength; ++i) working[i] = static_cast<char>(Settings.MaskB[i] ^ working[i]);
  return working;
}
