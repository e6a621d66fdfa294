// The process's cipher asks the host's Tuxedo domain for the SM4 permission
// through the host function library, once.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "messaging/EncryptPublic.h"
#include "peers/tuxedo/TuxDomainServer.h"
#include "peers/tuxedo/wtuxws32.h"
#include "platform/vcl/TestFolder.h"
#include "platform/win/Windows.h"

namespace {

TEST(HostPermission, ProcessCipherUsesTheDomainsAnswerForTheLifeOfTheProcess) {
  // The process id in the name keeps runs going on at the same time from sharing a registry file.
  const std::string registry = TestTempFolder() + "kxcipher-host-" + std::to_string(getpid()) + ".ini";
  setenv("KX_REGISTRY_FILE", registry.c_str(), 1);
  tuxdomain::TDomainServer server("pw-of-the-domain");
  server.Start();
  // The address and password must be in the environment before the first cipher call, because that
  // call is what asks the domain.
  SetEnvironmentVariable("WSNADDR", server.Address());
  SetEnvironmentVariable("TUXEDO_PASS", "pw-of-the-domain");
  server.SetIsAllow("1");

  const std::string cipherText = kxEncryptEx(3, "client.pfx", "secret", 2);
  // 64 lower-case digits are the SM4 form; DES would give 32 upper-case ones.
  EXPECT_EQ(cipherText.size(), 64u) << cipherText;
  EXPECT_EQ(cipherText.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(kxDecryptEx(3, "client.pfx", cipherText, 2), "secret");
  const int calls = server.CallCount();
  EXPECT_GE(calls, 1);

  // The domain now refuses, yet the same text and an unchanged call count show that the first
  // answer still holds.
  server.SetIsAllow("0");
  EXPECT_EQ(kxEncryptEx(3, "client.pfx", "secret", 2), cipherText);
  EXPECT_EQ(server.CallCount(), calls) << "an answer is kept, not asked again";

  // Ends the client's Tuxedo session before the server object goes out of scope.
  tpterm();
  unsetenv("KX_REGISTRY_FILE");
  std::remove(registry.c_str());
}

}  // namespace
