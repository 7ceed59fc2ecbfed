#pragma once

// Poly1305 in pieces, for the AEAD construction and the plain authenticator. Kept inline: the
// keystream code weaves it into its rounds, where its short chain of multiplications runs
// beside the vector work.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "core/chacha20_poly1305.h"
#include "core/little_endian.h"

namespace olma {

class Poly1305Mac {
 public:
  explicit Poly1305Mac(std::span<const std::uint8_t, 32> key)
      : r0_(LoadLittleEndian64(key.data()) & 0x0ffffffc0fffffff),
        r1_(LoadLittleEndian64(key.data() + 8) & 0x0ffffffc0ffffffc),
        s1_(r1_ + (r1_ >> 2)),
        pad0_(LoadLittleEndian64(key.data() + 16)),
        pad1_(LoadLittleEndian64(key.data() + 24)) {}

  // Bytes whose last partial block is filled up with zeros, as the AEAD construction wants.
  [[gnu::always_inline]] void AddZeroPadded(std::span<const std::uint8_t> bytes) {
    const std::size_t whole = bytes.size() / 16;
    Blocks(bytes.data(), whole, 1);
    const auto rest = bytes.subspan(whole * 16);
    if (rest.empty()) return;
    std::uint8_t block[16] = {};
    std::copy(rest.begin(), rest.end(), block);
    Blocks(block, 1, 1);
  }

  // The whole message, a last partial block marked with 0x01 as Poly1305 itself wants.
  void AddMessage(std::span<const std::uint8_t> bytes) {
    const std::size_t whole = bytes.size() / 16;
    Blocks(bytes.data(), whole, 1);
    const auto rest = bytes.subspan(whole * 16);
    if (rest.empty()) return;
    std::uint8_t block[16] = {};
    std::copy(rest.begin(), rest.end(), block);
    block[rest.size()] = 1;
    Blocks(block, 1, 0);
  }

  CipherTag Finish() const {
    // h is below 2p: h - p = h + 5 - 2^130 is the value when it is not negative, which
    // h + 5 reaching 2^130 tells.
    const std::uint64_t g0 = h0_ + 5;
    const std::uint64_t carry0 = g0 < 5;
    const std::uint64_t g1 = h1_ + carry0;
    const std::uint64_t carry1 = g1 < carry0;
    const std::uint64_t g2 = h2_ + carry1;
    const std::uint64_t use_g = 0 - (g2 >> 2);
    const std::uint64_t h0 = (h0_ & ~use_g) | (g0 & use_g);
    const std::uint64_t h1 = (h1_ & ~use_g) | (g1 & use_g);

    // The tag is h + pad modulo 2^128.
    const U128 tag0 = U128{h0} + pad0_;
    const std::uint64_t tag1 = h1 + pad1_ + static_cast<std::uint64_t>(tag0 >> 64);
    CipherTag tag;
    StoreLittleEndian64(static_cast<std::uint64_t>(tag0), tag.data());
    StoreLittleEndian64(tag1, tag.data() + 8);
    return tag;
  }

 private:
  using U128 = unsigned __int128;

  // h = h0 + h1 2^64 + h2 2^128 with h2 a few bits; r = r0 + r1 2^64 with the clamped bits
  // clear, so r1 is a multiple of four and h1 r1 2^128 comes back from 2^130 as h1 (5 r1 / 4),
  // that is h1 s1.
  [[gnu::always_inline]] void Blocks(const std::uint8_t* data, std::size_t count,
                                     std::uint64_t high_bit) {
    std::uint64_t h0 = h0_, h1 = h1_, h2 = h2_;
    for (std::size_t i = 0; i < count; ++i, data += 16) {
      const U128 sum0 = U128{h0} + LoadLittleEndian64(data);
      const U128 sum1 =
          U128{h1} + LoadLittleEndian64(data + 8) + static_cast<std::uint64_t>(sum0 >> 64);
      h0 = static_cast<std::uint64_t>(sum0);
      h1 = static_cast<std::uint64_t>(sum1);
      h2 += static_cast<std::uint64_t>(sum1 >> 64) + high_bit;

      const U128 d0 = U128{h0} * r0_ + U128{h1} * s1_;
      U128 d1 = U128{h0} * r1_ + U128{h1} * r0_ + U128{h2 * s1_};
      const std::uint64_t d2 = h2 * r0_;

      h0 = static_cast<std::uint64_t>(d0);
      d1 += static_cast<std::uint64_t>(d0 >> 64);
      h1 = static_cast<std::uint64_t>(d1);
      h2 = d2 + static_cast<std::uint64_t>(d1 >> 64);

      // Everything from 2^130 up comes back times five: h2 / 4 * 5.
      const std::uint64_t carry = (h2 >> 2) + (h2 & ~std::uint64_t{3});
      h2 &= 3;
      h0 += carry;
      const std::uint64_t carry0 = h0 < carry;
      h1 += carry0;
      h2 += h1 < carry0;
    }
    h0_ = h0;
    h1_ = h1;
    h2_ = h2;
  }

  std::uint64_t r0_, r1_, s1_, pad0_, pad1_;
  std::uint64_t h0_ = 0, h1_ = 0, h2_ = 0;
};

}  // namespace olma
