#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace olma {

using CipherKey = std::array<std::uint8_t, 32>;
using CipherNonce = std::array<std::uint8_t, 12>;
using CipherTag = std::array<std::uint8_t, 16>;

// XORs the ChaCha20 keystream, from block `counter` on, onto the data in place; the same call
// enciphers and deciphers.
void ChaCha20Xor(const CipherKey& key, const CipherNonce& nonce, std::uint32_t counter,
                 std::span<std::uint8_t> data);

// The authenticator of one message under a one-time key, which must never sign a second one.
CipherTag Poly1305(const std::array<std::uint8_t, 32>& one_time_key,
                   std::span<const std::uint8_t> message);

// ChaCha20-Poly1305 with associated data: enciphers the data in place and returns its tag.
CipherTag AeadSeal(const CipherKey& key, const CipherNonce& nonce,
                   std::span<const std::uint8_t> associated, std::span<std::uint8_t> data);

// Deciphers the data in place when the tag matches; otherwise leaves it as it was and returns
// false.
bool AeadOpen(const CipherKey& key, const CipherNonce& nonce,
              std::span<const std::uint8_t> associated, std::span<std::uint8_t> data,
              const CipherTag& tag);

}  // namespace olma
