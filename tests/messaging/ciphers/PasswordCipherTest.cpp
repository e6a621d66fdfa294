// The password cipher front end: modes, the registry switch, the permission
// service, key types, length limits and round trips on both ciphers.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "messaging/DESKey.h"
#include "messaging/EncryptPublic.h"
#include "messaging/d3des.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TestFolder.h"
#include "platform/win/Windows.h"
#include "tests/platform/rtl/MessageOf.h"

namespace {

const char* const kLoginKey = "\\Software\\Dudavi\\Login";

// The permission service as the test scripts it.
struct TFakeCheckService {
  // What the fake hands back as the call's result: 0 lets the reply be read, and the tests use -1
  // for a failed call.
  int Code = 0;
  std::string Reply;
  bool Raise = false;
  int Calls = 0;

  TServiceCall AsCall() {
    // The function keeps a pointer to this object, so the object must outlive any cipher made from
    // it. In return, a test can change the reply or read the count afterwards.
    return [this](const std::string& service, const std::string& input, std::string& output) {
      // Counted before the exception is thrown, so a call that fails is counted as well.
      ++Calls;
      EXPECT_EQ(service, "svc_Checkgm");
      EXPECT_EQ(input, "");
      if (Raise) throw Exception("service down");
      output = Reply;
      return Code;
    };
  }
};

bool IsHex(const std::string& s, const char* digits) { return s.find_first_not_of(digits) == std::string::npos; }
// The two ciphers differ in length and in the case of their digits, so the form of a result tells
// which one made it.
bool IsSmCipherText(const std::string& s) { return s.size() == 64 && IsHex(s, "0123456789abcdef"); }
bool IsDesCipherText(const std::string& s) { return s.size() == 32 && IsHex(s, "0123456789ABCDEF"); }

// A private registry and settings file per test.
class PasswordCipherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = NewTestSubfolder("kxcipher-test");
    // Each test gets its own registry file, so a DisableEncrypt value set by one test or on the
    // machine does not reach another.
    setenv("KX_REGISTRY_FILE", (FFolder + "registry.ini").c_str(), 1);
    FSettingsFile = FFolder + "kxcipher.ini";
    // A complete and valid set: four base keys of 15 characters and two masks of 32 hex digits, 16
    // bytes each. Tests for bad settings overwrite it.
    WriteSettings("[PasswordCipher]\nBaseKey1=ABCDEFGHIJKLMNO\nBaseKey2=abcdefghijklmno\n"
                  "BaseKey3=0123456789ABCDE\nBaseKey4=zyxwvutsrqponml\n"
                  "MaskA=000102030405060708090A0B0C0D0E0F\nMaskB=80808080808080808080808080808080\n");
  }

  void TearDown() override {
    unsetenv("KX_REGISTRY_FILE");
    std::remove((FFolder + "registry.ini").c_str());
    std::remove(FSettingsFile.c_str());
    // rmdir removes only an empty folder, so both files have to go first.
    rmdir(FFolder.c_str());
  }

  // The stream is a temporary and closes at the end of the statement, so the text is in the file
  // before anything reads it. Earlier content is replaced.
  void WriteSettings(const std::string& text) { std::ofstream(FSettingsFile) << text; }

  void SetDisableEncrypt(const std::string& value) {
    TRegistry registry;
    // The true argument lets the key be created, since the test's registry starts without it. A
    // failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(registry.OpenKey(kLoginKey, true));
    registry.WriteString("DisableEncrypt", value);
    registry.CloseKey();
  }

  // The cipher refers to the service it is given, so the service has to be declared before the
  // cipher and live at least as long.
  TPasswordCipher CipherAnswering(TFakeCheckService& service, const std::string& reply) {
    service.Reply = reply;
    return TPasswordCipher(service.AsCall(), FSettingsFile);
  }

  std::string FFolder;
  std::string FSettingsFile;
};

TEST_F(PasswordCipherTest, ModeAndRegistrySwitchDecideWhetherToWork) {
  // Mode 1 works whatever the registry says, and modes 0 and 3 do not work. Mode 2 works unless
  // DisableEncrypt is exactly "Yes"; "yes" does not switch it off.
  const struct {
    uint8_t mode;
    const char* disableEncrypt;  // nullptr: value absent
    bool works;
  } cases[] = {
      {0, nullptr, false}, {3, nullptr, false}, {1, nullptr, true}, {2, nullptr, true},
      {2, "Yes", false},   {2, "yes", true},    {2, "No", true},    {1, "Yes", true},
  };
  for (const auto& c : cases) {
    // Drops the value left by the previous case, so that nullptr really means an absent value.
    std::remove((FFolder + "registry.ini").c_str());
    if (c.disableEncrypt != nullptr) SetDisableEncrypt(c.disableEncrypt);
    TFakeCheckService service;
    TPasswordCipher cipher = CipherAnswering(service, "<IsAllow>0</IsAllow>");
    const std::string encrypted = cipher.Encrypt(3, "key", "secret", c.mode);
    EXPECT_EQ(service.Calls, 1) << "the service is asked whatever the mode";
    // A cipher that does not work hands the text back unchanged, so equality with the input is the
    // sign of it.
    EXPECT_EQ(encrypted == "secret", !c.works) << int(c.mode) << " " << (c.disableEncrypt ? c.disableEncrypt : "-");
    if (!c.works) {
      const std::string des = std::string(32, 'A');
      EXPECT_EQ(cipher.Decrypt(3, "key", des, c.mode), des);
      // Key type 9 and a length of 20 would both be refused by a working cipher; here they pass
      // straight through.
      EXPECT_EQ(cipher.Decrypt(9, "key", std::string(20, 'x'), c.mode), std::string(20, 'x'))
          << "nothing is checked when the cipher does not work";
    }
  }
}

TEST_F(PasswordCipherTest, PermissionAnswersChooseTheCipher) {
  // Only the answer 1 selects SM4; everything else, failures included, falls back to DES. An
  // answer that was received is kept, even 7 or the non-numeric one recorded as -2. When there was
  // no answer (-1), the next use asks again, which is why those cases count two calls.
  const struct {
    const char* what;
    int code;
    std::string reply;
    bool raise;
    int permission;
    bool sm4;
    int callsAfterTwo;
  } cases[] = {
      {"allowed", 0, "<IsAllow>1</IsAllow>", false, 1, true, 1},
      {"refused", 0, "<IsAllow>0</IsAllow>", false, 0, false, 1},
      {"other answer", 0, "<Ret>0</Ret><IsAllow>7</IsAllow>", false, 7, false, 1},
      {"not numeric", 0, "<IsAllow>yes</IsAllow>", false, -2, false, 1},
      {"no item", 0, "<Other>1</Other>", false, -1, false, 2},
      {"call failed", -1, "<IsAllow>1</IsAllow>", false, -1, false, 2},
      {"call raised", 0, "<IsAllow>1</IsAllow>", true, -1, false, 2},
  };
  for (const auto& c : cases) {
    TFakeCheckService service;
    service.Code = c.code;
    service.Raise = c.raise;
    TPasswordCipher cipher = CipherAnswering(service, c.reply);
    const std::string first = cipher.Encrypt(3, "key", "secret", 1);
    // The result is not needed; this second use only shows whether the service is asked again.
    cipher.Encrypt(3, "key", "secret", 1);
    EXPECT_EQ(cipher.SmPermission(), c.permission) << c.what;
    EXPECT_EQ(service.Calls, c.callsAfterTwo) << c.what;
    EXPECT_TRUE(c.sm4 ? IsSmCipherText(first) : IsDesCipherText(first)) << c.what << ": " << first;
    // Deciphering comes after the call count has been checked, so a further request to the service
    // cannot upset that count.
    EXPECT_EQ(cipher.Decrypt(3, "key", first, 1), "secret") << c.what;
  }
}

// The length of the cipher text picks the cipher for reading: 64 digits mean SM4 even where the
// permission is 0. Texts written while SM4 was allowed therefore stay readable, in either letter
// case.
TEST_F(PasswordCipherTest, SixtyFourDigitsAreDecipheredWithSm4WhateverThePermission) {
  TFakeCheckService allowing, refusing;
  TPasswordCipher sm4 = CipherAnswering(allowing, "<IsAllow>1</IsAllow>");
  TPasswordCipher des = CipherAnswering(refusing, "<IsAllow>0</IsAllow>");
  const std::string cipherText = sm4.Encrypt(3, "cert.pfx", "p@ss", 2);
  ASSERT_TRUE(IsSmCipherText(cipherText));
  EXPECT_EQ(des.Decrypt(3, "cert.pfx", cipherText, 2), "p@ss");
  EXPECT_EQ(des.Decrypt(3, "cert.pfx", UpperCase(cipherText), 2), "p@ss");
}

TEST_F(PasswordCipherTest, RefusalsCarryTheirTexts) {
  TFakeCheckService allowing, refusing;
  TPasswordCipher sm4 = CipherAnswering(allowing, "<IsAllow>1</IsAllow>");
  TPasswordCipher des = CipherAnswering(refusing, "<IsAllow>0</IsAllow>");
  // One character above the limit of 15. It is refused as a derived key with one text and as a
  // direct DES key with another.
  const std::string key16(16, 'k');
  // The texts are part of the behaviour and are compared whole. A length of 20 has its own text,
  // while 10, 40 and 65 share one with an overlong key. The 32-character input ending in Z passes
  // the length check and fails in DesDecryptHex, whose -2 appears in the message.
  const struct {
    const char* what;
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {"key type 5", [&] { des.Encrypt(5, "k", "p", 1); }, "密钥类型错误"},
      {"key type -1", [&] { sm4.Decrypt(-1, "k", std::string(64, 'a'), 1); }, "密钥类型错误"},
      {"derived from a 16-character key", [&] { des.Encrypt(1, key16, "p", 1); }, "初始密钥长度不能大于15"},
      {"16-character cipher key on DES", [&] { des.Encrypt(0, key16, "p", 1); }, "[kxEncryptEx]密钥或密码的长度越界!"},
      {"17-character text on DES", [&] { des.Encrypt(3, "k", std::string(17, 'p'), 1); },
       "[kxEncryptEx]密钥或密码的长度越界!"},
      {"17-character text on SM4", [&] { sm4.Encrypt(3, "k", std::string(17, 'p'), 1); },
       "[EncryptSM4]函数发生错误[PassWord]长度最多16位 !"},
      {"20 characters to decipher", [&] { des.Decrypt(3, "k", std::string(20, 'A'), 1); },
       "[kxDecryptEx]密码的长度越界!"},
      {"40 characters to decipher", [&] { des.Decrypt(3, "k", std::string(40, 'A'), 1); },
       "[kxDecryptEx]密钥或密码的长度越界!"},
      {"10 characters to decipher", [&] { des.Decrypt(3, "k", std::string(10, 'A'), 1); },
       "[kxDecryptEx]密钥或密码的长度越界!"},
      {"16-character cipher key deciphering DES", [&] { des.Decrypt(0, key16, std::string(32, 'A'), 1); },
       "[kxDecryptEx]密钥或密码的长度越界!"},
      {"not hexadecimal", [&] { des.Decrypt(3, "k", std::string(31, 'A') + "Z", 1); },
       "[kxDecryptEx]解密密码操作发生未知错误(-2)!"},
      {"65 characters to decipher", [&] { sm4.Decrypt(3, "k", std::string(65, 'a'), 1); },
       "[kxDecryptEx]密钥或密码的长度越界!"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf(c.call), c.message) << c.what;
}

TEST_F(PasswordCipherTest, EdgeTextsThatSucceed) {
  TFakeCheckService allowing, refusing;
  TPasswordCipher sm4 = CipherAnswering(allowing, "<IsAllow>1</IsAllow>");
  TPasswordCipher des = CipherAnswering(refusing, "<IsAllow>0</IsAllow>");
  // Empty or blank input deciphers to an empty text instead of being refused for its length.
  for (const std::string blank : {"", "   ", " \t\r\n "}) EXPECT_EQ(des.Decrypt(3, "k", blank, 1), "");
  char zeroBlock[33];
  ASSERT_EQ(DesEncryptHex("k", "", zeroBlock), 0);
  // Key type 0 uses the key as given, so the front end must produce the same digits as a direct
  // DesEncryptHex call. An empty password is still enciphered, not returned empty.
  EXPECT_EQ(des.Encrypt(0, "k", "", 1), zeroBlock);
  const std::string key16(16, 'k');
  // SM4 takes a 16-character key directly, where DES stops at 15.
  const std::string sm4Text = sm4.Encrypt(0, key16, "p", 1);
  EXPECT_TRUE(IsSmCipherText(sm4Text));
  EXPECT_EQ(sm4.Decrypt(0, key16, sm4Text, 1), "p");
}

TEST_F(PasswordCipherTest, EveryKeyTypeRoundTripsOnBothCiphers) {
  std::mt19937 rng(17);
  auto randomText = [&](size_t maxLength) {
    // The remainder gives lengths from 0 to maxLength, both included, and the characters below run
    // from 1 to 255, so no NUL falls inside a text.
    std::string s(rng() % (maxLength + 1), 'x');
    for (char& c : s) c = static_cast<char>(1 + rng() % 255);
    return s;
  };
  for (const char* permission : {"1", "0"}) {
    TFakeCheckService service;
    TPasswordCipher cipher = CipherAnswering(service, std::string("<IsAllow>") + permission + "</IsAllow>");
    // n % 5 runs through key types 0 to 4, so each type gets 40 random pairs on each cipher. Keys
    // stop at 15 characters, the most that both DES and the derived types accept.
    for (int n = 0; n < 200; ++n) {
      const int keyType = n % 5;
      const std::string key = randomText(15);
      const std::string password = randomText(16);
      const std::string encrypted = cipher.Encrypt(keyType, key, password, 2);
      ASSERT_EQ(cipher.Decrypt(keyType, key, encrypted, 2), password) << permission << " key type " << keyType;
    }
  }
}

TEST_F(PasswordCipherTest, DerivedKeysDependOnTypeAndSettings) {
  TFakeCheckService service;
  TPasswordCipher cipher = CipherAnswering(service, "<IsAllow>0</IsAllow>");
  // The reference result. The same key and text must come out differently under another base key
  // and with the key used directly.
  const std::string a = cipher.Encrypt(1, "k", "secret", 1);
  EXPECT_NE(a, cipher.Encrypt(2, "k", "secret", 1));
  EXPECT_NE(a, cipher.Encrypt(0, "k", "secret", 1));

  // Only the last character of BaseKey1 changes, from O to X. The key "k" covers just the first
  // position, so the difference must come through the rest of the base key.
  WriteSettings("[PasswordCipher]\nBaseKey1=ABCDEFGHIJKLMNX\nBaseKey2=abcdefghijklmno\n"
                "BaseKey3=0123456789ABCDE\nBaseKey4=zyxwvutsrqponml\n"
                "MaskA=000102030405060708090A0B0C0D0E0F\nMaskB=80808080808080808080808080808080\n");
  // A new cipher is made after the file was rewritten, so its derived key comes from the changed
  // settings.
  TPasswordCipher otherInstallation(service.AsCall(), FSettingsFile);
  EXPECT_NE(a, otherInstallation.Encrypt(1, "k", "secret", 1));
}

TEST(DeriveCipherKey, FoldsTheKeyIntoTheBaseKeyThroughBothMasks) {
  TCipherKeySettings settings;
  settings.BaseKeys = {"ABCDEFGHIJKLMNO", "abcdefghijklmno", "0123456789ABCDE", "zyxwvutsrqponml"};
  // The mask bytes count up from 1, so each position has a different one and a mask applied at the
  // wrong place would show.
  settings.MaskA = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10", 16);
  settings.MaskB = std::string(16, '\0');
  // Type n uses base key n, which is index n - 1 here. An empty key replaces nothing.
  EXPECT_EQ(DeriveCipherKey(settings, 2, ""), "abcdefghijklmno");
  EXPECT_EQ(DeriveCipherKey(settings, 1, "```"), "abcDEFGHIJKLMNO");  // 0x60 ^ 1, 2, 3
  settings.MaskB = std::string(16, '\x20');
  // MaskB reaches every position, MaskA only those the key covers. The first character is 0x60 ^
  // 0x01 ^ 0x20 = 0x41 'A'; the fourth is from the base key, 'w' 0x77 ^ 0x20 = 0x57 'W'.
  EXPECT_EQ(DeriveCipherKey(settings, 4, "```"), "ABCWVUTSRQPONML");
  // A key as long as the base key replaces all of it, and the result keeps its 15 characters.
  EXPECT_EQ(DeriveCipherKey(settings, 3, std::string(15, '\x01')).size(), 15u);
}

TEST_F(PasswordCipherTest, SettingsAreReadOnlyWhenAKeyIsDerived) {
  // This file could not be loaded: the first base key is too short and the other items are absent.
  WriteSettings("[PasswordCipher]\nBaseKey1=short\n");
  TFakeCheckService service;
  TPasswordCipher cipher = CipherAnswering(service, "<IsAllow>0</IsAllow>");
  // Key type 0 needs no base key, so the bad file goes unnoticed in both directions.
  EXPECT_EQ(cipher.Decrypt(0, "k", cipher.Encrypt(0, "k", "pw", 1), 1), "pw");
  // Type 1 would need the settings, but in mode 0 the text is returned before they are read.
  EXPECT_EQ(cipher.Encrypt(1, "k", "pw", 0), "pw");
  // The first use that must derive a key reports the bad item by name. The message must not quote
  // its value, since that is key material.
  const std::string message = MessageOf([&] { cipher.Encrypt(1, "k", "pw", 1); });
  EXPECT_NE(message.find("BaseKey1"), std::string::npos) << message;
  EXPECT_EQ(message.find("short"), std::string::npos) << "a setting's value is never shown";
}

TEST_F(PasswordCipherTest, WrongKeyArgumentsAreNamedWhateverTheSettings) {
  const std::string key16(16, 'k');
  // The null pointer means no file at all. The cast gives both list elements the type const char*,
  // without which the loop's list would have no common type.
  for (const char* settings : {static_cast<const char*>(nullptr), "[PasswordCipher]\nBaseKey1=short\n"}) {
    // SetUp wrote a valid file, so it has to be removed before either case.
    std::remove(FSettingsFile.c_str());
    if (settings) WriteSettings(settings);
    const char* what = settings ? "malformed settings" : "no settings file";
    TFakeCheckService allowing, refusing;
    TPasswordCipher sm4 = CipherAnswering(allowing, "<IsAllow>1</IsAllow>");
    TPasswordCipher des = CipherAnswering(refusing, "<IsAllow>0</IsAllow>");
    EXPECT_EQ(MessageOf([&] { des.Encrypt(5, "k", "p", 1); }), "密钥类型错误") << what;
    EXPECT_EQ(MessageOf([&] { sm4.Decrypt(5, "k", std::string(64, 'a'), 1); }), "密钥类型错误") << what;
    // The key's length is checked before the settings are loaded, so the caller hears about the
    // wrong argument and not about the file. The same holds for the key type above.
    EXPECT_EQ(MessageOf([&] { des.Decrypt(1, key16, std::string(32, 'A'), 1); }), "初始密钥长度不能大于15") << what;
    EXPECT_EQ(MessageOf([&] { sm4.Encrypt(1, key16, "p", 1); }), "初始密钥长度不能大于15") << what;
  }
}

TEST(CipherKeySettings, MissingOrMalformedSettingsAreNamed) {
  // Each text is valid up to the item it names, which shows that the items are checked in order
  // and the first bad one is reported. BaseKey3 has 14 characters, MaskA ends in G, which is no
  // hex digit, and MaskB has one byte instead of 16.
  const struct {
    std::string text;
    const char* named;
  } cases[] = {
      {"", "BaseKey1"},
      {"[PasswordCipher]\nBaseKey1=ABCDEFGHIJKLMNO\nBaseKey2=ABCDEFGHIJKLMNO\nBaseKey3=ABCDEFGHIJKLMN\n", "BaseKey3"},
      {"[PasswordCipher]\nBaseKey1=ABCDEFGHIJKLMNO\nBaseKey2=ABCDEFGHIJKLMNO\nBaseKey3=ABCDEFGHIJKLMNO\n"
       "BaseKey4=ABCDEFGHIJKLMNO\nMaskA=000102030405060708090A0B0C0D0E0G\n", "MaskA"},
      {"[PasswordCipher]\nBaseKey1=ABCDEFGHIJKLMNO\nBaseKey2=ABCDEFGHIJKLMNO\nBaseKey3=ABCDEFGHIJKLMNO\n"
       "BaseKey4=ABCDEFGHIJKLMNO\nMaskA=000102030405060708090A0B0C0D0E0F\nMaskB=00\n", "MaskB"},
  };
  const std::string file = TestTempFolder() + "kxcipher-settings-" + std::to_string(getpid()) + ".ini";
  for (const auto& c : cases) {
    std::ofstream(file) << c.text;
    const std::string message = MessageOf([&] { LoadCipherKeySettings(file); });
    EXPECT_NE(message.find(c.named), std::string::npos) << message;
  }
  std::remove(file.c_str());
}

TEST(CipherKeySettings, BaseKeysAreAnyFifteenPrintableCharacters) {
  const std::string file = TestTempFolder() + "kxcipher-blanks-" + std::to_string(getpid()) + ".ini";
  // The quotes keep the blanks at both ends, which count towards the 15 characters; the quotes
  // themselves are not part of the key.
  std::ofstream(file) << "[PasswordCipher]\nBaseKey1=\" ABC DEF GHI J \"\nBaseKey2=~!@#$%^&*()_+{}\n"
                         "BaseKey3=ABCDEFGHIJKLMNO\nBaseKey4=ABCDEFGHIJKLMNO\n"
                         "MaskA=000102030405060708090A0B0C0D0E0F\nMaskB=000102030405060708090A0B0C0D0E0F\n";
  const TCipherKeySettings settings = LoadCipherKeySettings(file);
  EXPECT_EQ(settings.BaseKeys[0], " ABC DEF GHI J ");
  EXPECT_EQ(settings.BaseKeys[1], "~!@#$%^&*()_+{}");
  std::remove(file.c_str());
}

TEST(CipherKeySettings, ShippedFileBesideTheExecutableIsComplete) {
  // Loads the real settings file from its usual place, not a test copy, so the test fails where
  // that file is absent or incomplete.
  const TCipherKeySettings settings = LoadCipherKeySettings(CipherKeySettingsFileName());
  // Only sizes are checked, so a failure does not print the keys: 15 characters for each base key
  // and 16 bytes for each mask.
  for (const std::string& key : settings.BaseKeys) EXPECT_EQ(key.size(), 15u);
  EXPECT_EQ(settings.MaskA.size(), 16u);
  EXPECT_EQ(settings.MaskB.size(), 16u);
}

}  // namespace
