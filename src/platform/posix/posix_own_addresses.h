#pragma once

#include <cstdint>
#include <vector>

namespace olma {

// The IPv4 addresses (network byte order) of the interfaces that are up and not loopback,
// in interface order, as Windows lists the addresses of its adapters.
std::vector<std::uint32_t> OwnIpv4Addresses();

}  // namespace olma
