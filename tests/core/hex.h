/*
 * Test helpers that turn readable hex text into bytes, for comparing with fixed-size cipher
 * values. Hex accepts digits grouped by blanks, colons or line ends, HexArray also checks the byte
 * count, and Bytes copies characters unchanged.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace olma::test {

// Hex digits to bytes; blanks, colons and line ends between the pairs are skipped.
inline std::vector<std::uint8_t> Hex(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ' && c != ':' && c != '\n') digits += c;
  }
  // Throws instead of dropping the last digit, so a mistyped constant fails the test rather than
  // comparing fewer bytes.
  if (digits.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits");
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

template <std::size_t N>
std::array<std::uint8_t, N> HexArray(std::string_view text) {
  const std::vector<std::uint8_t> bytes = Hex(text);
  // The count check makes the copy below fill the array exactly.
  if (bytes.size() != N) throw std::invalid_argument("wrong number of hex bytes");
  std::array<std::uint8_t, N> array;
  std::copy(bytes.begin(), bytes.end(), array.begin());
  return array;
}

inline std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace olma::test
