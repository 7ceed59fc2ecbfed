/*
 * Reads the system's interface list with getifaddrs and keeps only IPv4 entries. One function
 * collects the addresses of interfaces that are up, running and not loopback. The other finds the
 * interface that holds a given address, together with its broadcast address. Each call fetches a
 * fresh list and frees it before returning, so nothing is kept between calls. When the query
 * fails, the result is an empty vector or no interface.
 */
#include "platform/posix/posix_own_addresses.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace olma {

std::vector<std::uint32_t> OwnIpv4Addresses() {
  std::vector<std::uint32_t> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_RUNNING) == 0 ||
        (entry->ifa_flags & IFF_LOOPBACK) != 0) {
      continue;
    }
    addresses.push_back(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
  }
  freeifaddrs(list);
  return addresses;
}

std::optional<AddressInterface> InterfaceWithAddress(std::uint32_t address) {
  std::optional<AddressInterface> found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  // The loop stops at the first entry that holds the address, so an address listed on several
  // entries reports the first interface name.
  for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr != address) continue;
    found = AddressInterface{entry->ifa_name, 0};
    if ((entry->ifa_flags & IFF_BROADCAST) != 0 && entry->ifa_broadaddr != nullptr &&
        entry->ifa_broadaddr->sa_family == AF_INET) {
      found->broadcast =
          reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr)->sin_addr.s_addr;
    }
  }
  freeifaddrs(list);
  return found;
}

}  // namespace olma
