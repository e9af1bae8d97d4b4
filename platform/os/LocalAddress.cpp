#include "platform/os/LocalAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>

namespace os {

std::vector<std::string> GetLocalIPv4Addresses() {
  std::vector<std::string> result;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return result;
  // The guard frees the list on every return path, even when emplace_back throws.
  const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> guard(list, &::freeifaddrs);
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // Entries with no address, of another family, or on an interface that is down are skipped.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    char text[INET_ADDRSTRLEN];
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text))) result.emplace_back(text);
  }
  return result;
}

std::string GetFirstIPv4Address() {
  for (const std::string& address : GetLocalIPv4Addresses())
    if (address.rfind("127.", 0) != 0) return address;
  return {};
}

}  // namespace os
