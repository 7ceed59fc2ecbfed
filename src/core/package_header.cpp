/*
 * Converts between the fixed 85-byte package header and PackageHeader, and judges whether a file's
 * length and identifier agree with a header. Reading cuts each text field at its first NUL and
 * trims blanks. Writing refuses any text that reading would not give back, and leaves unused field
 * bytes zero. Both sides keep the payload length as four little-endian bytes at offset 81.
 */
#include "core/package_header.h"

#include <algorithm>

#include "core/text.h"

namespace olma {
namespace {

std::string ReadText(std::span<const std::uint8_t, kHeaderSize> bytes, std::size_t offset,
                     std::size_t size) {
  const std::string_view field(reinterpret_cast<const char*>(bytes.data() + offset), size);
  return TrimBlanks(CutAtNul(field));
}

bool WriteText(std::string_view text, std::size_t offset, std::size_t size, HeaderBytes& bytes) {
  // A NUL inside the text would end it early on reading, so the header would not read back as
  // written.
  if (text.size() > size || text.find('\0') != std::string_view::npos) return false;
  std::copy(text.begin(), text.end(), bytes.begin() + offset);
  return true;
}

}  // namespace

PackageHeader ReadPackageHeader(std::span<const std::uint8_t, kHeaderSize> bytes) {
  PackageHeader header;
  header.identifier = ReadText(bytes, kIdentifierOffset, kIdentifierSize);
  header.product = ReadText(bytes, kProductOffset, kProductSize);
  header.version = ReadText(bytes, kVersionOffset, kVersionSize);
  header.reserved = bytes[kReservedOffset];
  std::uint32_t length = 0;
  // Byte i carries bits 8i to 8i+7: the bytes 0x10 0x27 0x00 0x00 give 10000.
  for (int i = 0; i < 4; ++i) length |= std::uint32_t{bytes[kPayloadLengthOffset + i]} << (8 * i);
  // Lengths of 2^31 or more read as negative, and such a header can never pass PackageIsValid.
  header.payload_length = static_cast<std::int32_t>(length);
  return header;
}

std::optional<HeaderBytes> WritePackageHeader(const PackageHeader& header) {
  // Starting from zeros is what NUL-pads every text shorter than its field.
  HeaderBytes bytes{};
  if (!WriteText(header.identifier, kIdentifierOffset, kIdentifierSize, bytes) ||
      !WriteText(header.product, kProductOffset, kProductSize, bytes) ||
      !WriteText(header.version, kVersionOffset, kVersionSize, bytes)) {
    return std::nullopt;
  }
  bytes[kReservedOffset] = header.reserved;
  const auto length = static_cast<std::uint32_t>(header.payload_length);
  for (int i = 0; i < 4; ++i) {
    bytes[kPayloadLengthOffset + i] = static_cast<std::uint8_t>(length >> (8 * i));
  }
  return bytes;
}

bool PackageIsValid(std::int64_t file_length, const PackageHeader& header) {
  // A file of 1085 bytes passes only with payload_length 1000, that is 1085 - 85.
  const bool length_matches =
      file_length > static_cast<std::int64_t>(kHeaderSize) &&
      file_length - header.payload_length - static_cast<std::int64_t>(kHeaderSize) == 0;
  const bool identifier_matches = header.identifier == kPackageIdentifier;
  return length_matches && identifier_matches;
}

}  // namespace olma
