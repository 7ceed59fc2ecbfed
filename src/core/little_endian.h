#pragma once

#include <cstdint>

namespace olma {

inline std::uint32_t LoadLittleEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

inline std::uint64_t LoadLittleEndian64(const std::uint8_t* bytes) {
  return std::uint64_t{LoadLittleEndian32(bytes)} | std::uint64_t{LoadLittleEndian32(bytes + 4)}
                                                        << 32;
}

inline void StoreLittleEndian32(std::uint32_t value, std::uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// In two halves, as it loads: a 32-bit compiler then stores each half whole rather than byte by
// byte, which would hold up a wider load of the same bytes.
inline void StoreLittleEndian64(std::uint64_t value, std::uint8_t* bytes) {
  StoreLittleEndian32(static_cast<std::uint32_t>(value), bytes);
  StoreLittleEndian32(static_cast<std::uint32_t>(value >> 32), bytes + 4);
}

}  // namespace olma
