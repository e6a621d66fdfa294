// The local address library, libhobrantil.so ("hobrantil.dll").
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace {

bool IsLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
  return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
}

bool ToText(const sockaddr* address, char* text, socklen_t size) {
  const void* raw = address->sa_family == AF_INET
                        ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
                        : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
  return inet_ntop(address->sa_family, raw, text, size) != nullptr;
}

}  // namespace

extern "C" {

// Fills address with the machine's first non-loopback address of the family
// (4 or 6) that is up, or the loopback address when there is none; reserved
// is left alone. The caller's buffers hold at least 257 bytes. 0 on
// success, -1 for an unknown family.
int get_ip(int family, char* address, char* /*reserved*/) {
  if (!address || (family != 4 && family != 6)) return -1;
  const int wanted = family == 4 ? AF_INET : AF_INET6;
  std::strcpy(address, family == 4 ? "127.0.0.1" : "::1");
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != wanted || !(it->ifa_flags & IFF_UP) ||
        IsLoopback(it->ifa_addr))
      continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (ToText(it->ifa_addr, text, sizeof text)) {
      std::strcpy(address, text);
      break;
    }
  }
  freeifaddrs(list);
  return 0;
}

}  // extern "C"
