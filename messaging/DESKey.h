// Cipher keys derived from the installation's base keys: the caller's key is
// folded into one of four base keys through two masks, so a stored cipher
// text needs the same installation settings to be read back.
#pragma once

#include <array>
#include <string>

struct TCipherKeySettings {
  std::array<std::string, 4> BaseKeys;  // 15 printable characters each
  std::string MaskA;                    // 16 bytes, combined with the caller's key
  std::string MaskB;                    // 16 bytes, applied to the whole result
};

// Section "PasswordCipher" of FileName: BaseKey1 to BaseKey4, MaskA and MaskB
// (32 hexadecimal digits). A missing or malformed setting raises Exception
// naming the setting, never its value.
TCipherKeySettings LoadCipherKeySettings(const std::string& FileName);

// The settings file beside the host executable.
std::string CipherKeySettingsFileName();

// Raises "密钥类型错误" unless KeyType is 1 to 4, "初始密钥长度不能大于15"
// when Key is longer than 15 characters; needs no settings.
void CheckCipherKeyArguments(int KeyType, const std::string& Key);

// The 15-byte key made of base key KeyType (1 to 4) of Settings, as
// LoadCipherKeySettings gives them, and Key (at most 15 characters); its
// bytes may take any value. Raises as CheckCipherKeyArguments.
std::string DeriveCipherKey(const TCipherKeySettings& Settings, int KeyType, const std::string& Key);
