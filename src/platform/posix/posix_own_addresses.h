#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace olma {

// The IPv4 addresses (network byte order) of the interfaces that are up, running and not
// loopback, in interface order, as Windows lists the addresses of its adapters.
std::vector<std::uint32_t> OwnIpv4Addresses();

// The interface that holds an address (network byte order), with its broadcast address
// (0 when it has none).
struct AddressInterface {
  std::string name;
  std::uint32_t broadcast = 0;
};
std::optional<AddressInterface> InterfaceWithAddress(std::uint32_t address);

}  // namespace olma
