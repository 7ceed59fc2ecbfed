#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace olma {

// Four address bytes in network order as "a.b.c.d": decimal numbers without blanks or
// leading zeros, the first byte first.
std::string DottedAddress(const std::array<std::uint8_t, 4>& bytes);

}  // namespace olma
