#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace olma {

// The packed header at the start of Data.dat; the payload follows at offset 85.
inline constexpr std::size_t kIdentifierOffset = 0;
inline constexpr std::size_t kIdentifierSize = 10;
inline constexpr std::size_t kProductOffset = 10;
inline constexpr std::size_t kProductSize = 50;
inline constexpr std::size_t kVersionOffset = 60;
inline constexpr std::size_t kVersionSize = 20;
inline constexpr std::size_t kReservedOffset = 80;
inline constexpr std::size_t kPayloadLengthOffset = 81;
inline constexpr std::size_t kHeaderSize = 85;

inline constexpr std::string_view kPackageIdentifier = "OLInst1.0";

using HeaderBytes = std::array<std::uint8_t, kHeaderSize>;

// A header as the launcher sees it. Read texts are cut at their first NUL and trimmed of
// blanks; a header that was never read is all empty and zero.
struct PackageHeader {
  std::string identifier;
  std::string product;
  std::string version;
  std::uint8_t reserved = 0;
  std::int32_t payload_length = 0;
};

PackageHeader ReadPackageHeader(std::span<const std::uint8_t, kHeaderSize> bytes);

// The header bytes, texts padded with NUL; nullopt when a text is longer than its field or
// holds a NUL, which reading would cut off.
std::optional<HeaderBytes> WritePackageHeader(const PackageHeader& header);

// The launcher's rule: the file holds the header and exactly the payload it announces, and the
// identifier reads "OLInst1.0". A file of 85 bytes or fewer is never read, so it never passes.
bool PackageIsValid(std::int64_t file_length, const PackageHeader& header);

}  // namespace olma
