#include "platform/posix/posix_inet_addr.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>

#include "platform/sockets.h"

namespace olma {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// One part at pos; moves pos behind it. nullopt when there is no number or it exceeds
// 32 bits.
std::optional<std::uint32_t> ReadPart(std::string_view text, std::size_t& pos) {
  int base = 10;
  if (pos < text.size() && text[pos] == '0') {
    base = 8;
    if (pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
      base = 16;
      pos += 2;
    }
  }
  const std::size_t start = pos;
  std::uint64_t value = 0;
  while (pos < text.size()) {
    const int digit = DigitValue(text[pos]);
    if (digit >= base) break;
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) return std::nullopt;
    ++pos;
  }
  if (pos == start) return std::nullopt;
  if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') return std::nullopt;  // "08"
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::uint32_t ParseInetAddr(std::string_view text) {
  // The text ends at a NUL, as a C string does.
  text = text.substr(0, text.find('\0'));
  std::array<std::uint32_t, 4> parts{};
  std::size_t count = 0;
  std::size_t pos = 0;
  while (true) {
    if (count == parts.size()) return kInaddrNone;
    const auto part = ReadPart(text, pos);
    if (!part) return kInaddrNone;
    parts[count++] = *part;
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      continue;
    }
    if (pos < text.size() && !IsBlank(text[pos])) return kInaddrNone;
    break;
  }

  // The last part fills the low bytes that the earlier parts leave.
  std::uint32_t value = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (parts[i] > 0xFF) return kInaddrNone;
    value |= parts[i] << (24 - 8 * i);
  }
  const std::uint32_t last = parts[count - 1];
  const int last_bits = 32 - 8 * static_cast<int>(count - 1);
  if (last_bits < 32 && last >> last_bits != 0) return kInaddrNone;
  value |= last;

  // Network byte order: the first number is the first byte in memory.
  const std::array<unsigned char, 4> bytes = {
      static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
      static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  std::uint32_t network = 0;
  std::memcpy(&network, bytes.data(), bytes.size());
  return network;
}

}  // namespace olma
