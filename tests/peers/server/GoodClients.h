// What a good client of an attacked peer server needs, for the tests: to
// log in within a few seconds and to get every push of a publisher that
// keeps its pace. Templates over the client, which offers Next(): the
// next frame it reads, empty on a failure or after a few seconds.
#pragma once

#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "peers/middleware/MsgServer.h"

namespace kxattack {

// A client of connect() that logIn(client) logged in, tried anew until
// kLoginSeconds passed: while an attack has newcomers compete for the
// server's slots, a good client may lose a try and tries again, as the task
// does at its next cycle. Null when none did.
constexpr int kLoginSeconds = 10;
template <typename Connect, typename LogIn>
auto LoggedInClient(Connect connect, LogIn logIn) -> decltype(connect()) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kLoginSeconds);
  do {
    auto client = connect();
    if (logIn(*client)) return client;
  } while (std::chrono::steady_clock::now() < giveUp);
  return nullptr;
}

// A stand-in publisher's messages to topic "pace", one every few
// milliseconds, are all handed over within publisherBound and all reach
// subscriber, which subscribed to it. Publish never waits for the server's
// loop, so the publisher is done long before the bound.
template <typename Client>
void ExpectPushesKeepTheirPace(msgserver::TMsgServer& server, Client& subscriber,
                               std::chrono::seconds publisherBound) {
  constexpr int kMessages = 100;
  auto publishing = std::async(std::launch::async, [&] {
    int handedOver = 0;
    for (int i = 0; i < kMessages; ++i) {
      handedOver += server.Publish({"pace", {}, {}, "m"});
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return handedOver;
  });
  EXPECT_EQ(publishing.wait_for(publisherBound), std::future_status::ready) << "the publisher waited for the server";
  int received = 0;
  while (received < kMessages && !subscriber.Next().empty()) ++received;
  EXPECT_EQ(publishing.get(), kMessages);
  EXPECT_EQ(received, kMessages) << "pushes that reached the good client";
}

}  // namespace kxattack
