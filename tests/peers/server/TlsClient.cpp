#include "tests/peers/server/TlsClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "peers/middleware/McWire.h"
#include "peers/tls/TlsSession.h"
#include "peers/tuxedo/TuxWire.h"

namespace kxattack {

namespace {
constexpr int kTimeOutMs = 5000;
}  // namespace

TTlsClient::TTlsClient(const kxtls::TTlsContext& context, uint16_t port)
    : FFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const timeval timeout{5, 0};
  ::setsockopt(FFd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);  // bounds the connect too
  if (::connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
  try {
    FChannel = std::make_unique<kxtls::TTlsChannel>(kxtls::TTlsSession::Client(context, FFd, "127.0.0.1"));
    FChannel->Handshake(kTimeOutMs);
  } catch (const std::exception&) {
    FChannel.reset();
  }
}

TTlsClient::~TTlsClient() {
  if (FChannel) FChannel->Close();
  ::close(FFd);
}

bool TTlsClient::Send(const std::string& frame) {
  if (!FChannel) return false;
  try {
    FChannel->WriteAll(frame.data(), frame.size(), kTimeOutMs);
    return true;
  } catch (const std::exception&) {
    FChannel.reset();
    return false;
  }
}

std::string TTlsClient::Next() {
  if (!FChannel) return {};
  try {
    char prefix[4];
    if (!FChannel->ReadAll(prefix, sizeof prefix, kTimeOutMs)) return {};
    std::string payload(tuxwire::TReader(std::string(prefix, sizeof prefix)).U32(), '\0');
    if (!payload.empty() && !FChannel->ReadAll(payload.data(), payload.size(), kTimeOutMs)) return {};
    return payload;
  } catch (const std::exception&) {
    FChannel.reset();
    return {};
  }
}

bool TTlsClient::LogIn(const std::string& password) {
  const std::string answer = Ask(tuxwire::TWriter().U8(mcwire::kHello).Frame());
  if (answer.empty()) return false;
  tuxwire::TReader challenge(answer);
  challenge.U8();
  tuxwire::TWriter login;
  login.U8(mcwire::kLogin).Str("u").Str("c").Str(tuxwire::LoginProof(password, challenge.Str()));
  const std::string reply = Ask(login.Frame());
  if (reply.empty()) return false;
  tuxwire::TReader reader(reply);
  reader.U8();
  return reader.I32() == mcwire::kOk;
}

bool TTlsClient::Subscribe(const std::string& topic) {
  tuxwire::TWriter frame;
  frame.U8(mcwire::kSubscribe).U32(7).Str("s").Str(topic).U32(0);
  const std::string reply = Ask(frame.Frame());
  if (reply.empty()) return false;
  tuxwire::TReader reader(reply);
  reader.U8();
  reader.U32();
  return reader.I32() > 0;
}

}  // namespace kxattack
