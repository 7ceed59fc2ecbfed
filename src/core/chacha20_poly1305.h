#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace olma {

using CipherKey = std::array<std::uint8_t, 32>;
using CipherNonce = std::array<std::uint8_t, 12>;
using CipherTag = std::array<std::uint8_t, 16>;

// Builds of the keystream code for instruction sets of x86 processors. Every call takes the best
// one the processor has unless told otherwise; tests compare them all. A variant the processor
// lacks falls back to one it has.
enum class ChaCha20Variant { kPortable, kAvx2, kAvx512 };

ChaCha20Variant BestChaCha20Variant();
std::vector<ChaCha20Variant> SupportedChaCha20Variants();
std::string_view ChaCha20VariantName(ChaCha20Variant variant);

// XORs the ChaCha20 keystream, from block `counter` on, onto the data in place; the same call
// enciphers and deciphers.
void ChaCha20Xor(const CipherKey& key, const CipherNonce& nonce, std::uint32_t counter,
                 std::span<std::uint8_t> data, ChaCha20Variant variant = BestChaCha20Variant());

// The authenticator of one message under a one-time key, which must never sign a second one.
CipherTag Poly1305(const std::array<std::uint8_t, 32>& one_time_key,
                   std::span<const std::uint8_t> message);

// ChaCha20-Poly1305 with associated data: enciphers the data in place and returns its tag.
CipherTag AeadSeal(const CipherKey& key, const CipherNonce& nonce,
                   std::span<const std::uint8_t> associated, std::span<std::uint8_t> data,
                   ChaCha20Variant variant = BestChaCha20Variant());

// Deciphers the data in place when the tag matches; otherwise leaves it as it was and returns
// false.
bool AeadOpen(const CipherKey& key, const CipherNonce& nonce,
              std::span<const std::uint8_t> associated, std::span<std::uint8_t> data,
              const CipherTag& tag, ChaCha20Variant variant = BestChaCha20Variant());

}  // namespace olma
