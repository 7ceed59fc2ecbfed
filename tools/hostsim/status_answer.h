#pragma once

#include <string>

#include "sim_options.h"

namespace hostsim {

inline constexpr std::size_t kStatusAnswerSize = 134;
inline constexpr std::size_t kStatusRequestSize = 4;
// The request as it comes on the wire: the 32-bit little-endian value 3.
inline const std::string kStatusRequest("\x03\x00\x00\x00", kStatusRequestSize);

// What a healthy host sets in its check words.
inline constexpr std::uint32_t kCheckWord8 = 0x0031;
inline constexpr std::uint32_t kCheckWord56 = 0x0371;
// The bit the flip fault sets in check word 8: one a healthy host never sets.
inline constexpr std::uint32_t kFlippedBit = 0x0002;

// The answer to one status request, shaped by the fault mode.
std::string BuildStatusAnswer(const TcpOptions& options);

}  // namespace hostsim
