#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace olma {

// The status request: the 32-bit little-endian value 3.
inline constexpr std::array<std::uint8_t, 4> kStatusRequest = {3, 0, 0, 0};
inline constexpr std::size_t kStatusAnswerSize = 134;
inline constexpr std::uint16_t kStatusAnswerCode = 4;

// The IPC host's status answer as it came on the wire; multi-byte fields little-endian.
struct StatusRecord {
  std::array<std::uint8_t, kStatusAnswerSize> bytes{};

  std::uint16_t AnswerCode() const;
  std::uint32_t IpcStatus() const;
  std::uint32_t CheckWord8() const;
  std::uint32_t CheckWord56() const;
};

// The bits outside these masks are the ones a healthy host sets.
inline constexpr std::uint32_t kStatusMask = 0xFFEE;
inline constexpr std::uint32_t kCheckWord8Mask = 0xFFCE;
inline constexpr std::uint32_t kCheckWord56Mask = 0xFC8E;

// True when the exchange went wrong: nothing received, or the kept answer carries bits that
// a healthy host does not set.
bool StatusAnswerIsBad(int received, const StatusRecord& record);

}  // namespace olma
