// Both ciphers of the front end used from many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "messaging/EncryptPublic.h"

namespace {

TEST(PasswordCipherThreads, RoundTripsHoldUnderConcurrentUse) {
  std::atomic<int> asked{0};
  // Answers only after a few questions, so threads race on the permission too.
  TPasswordCipher cipher(
      [&](const std::string&, const std::string&, std::string& output) {
        output = "<IsAllow>1</IsAllow>";
        return ++asked > 3 ? 0 : -1;
      },
      "");
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int n = 0; n < 200; ++n) {
        const std::string key = "key" + std::to_string(t);
        const std::string password = "pw" + std::to_string(n);
        const std::string encrypted = cipher.Encrypt(0, key, password, 1);
        if (cipher.Decrypt(0, key, encrypted, 1) != password) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(cipher.SmPermission(), 1);
}

}  // namespace
