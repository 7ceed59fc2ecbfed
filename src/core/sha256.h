/*
 * Declares two Sha256 overloads, over raw bytes or over text, each returning a 32-byte digest.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace olma {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::span<const std::uint8_t> data);
Sha256Digest Sha256(std::string_view text);

}  // namespace olma
