#pragma once

// Poly1305 in pieces, for the AEAD construction and the plain authenticator. Kept inline: the
// keystream code weaves it into its rounds, where its short chain of multiplications runs
// beside the vector work.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/chacha20_poly1305.h"
#include "core/little_endian.h"

namespace olma {

// Whole 16-byte blocks side by side in memory.
struct Poly1305BlockRun {
  const std::uint8_t* data;
  std::size_t count;
};

#ifdef __SIZEOF_INT128__
// The accumulator h and the key r in 64-bit limbs, for processors that multiply 64 by 64
// bits into 128.
class Poly1305Limbs64 {
 public:
  explicit Poly1305Limbs64(const std::uint8_t* r)
      : r0_(LoadLittleEndian64(r) & 0x0ffffffc0fffffff),
        r1_(LoadLittleEndian64(r + 8) & 0x0ffffffc0ffffffc),
        s1_(r1_ + (r1_ >> 2)) {}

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

  // The low 128 bits of h mod p.
  void Reduced(std::uint64_t& low, std::uint64_t& high) const {
    // h is below 2p: h - p = h + 5 - 2^130 is the value when it is not negative, which
    // h + 5 reaching 2^130 tells.
    const std::uint64_t g0 = h0_ + 5;
    const std::uint64_t carry0 = g0 < 5;
    const std::uint64_t g1 = h1_ + carry0;
    const std::uint64_t carry1 = g1 < carry0;
    const std::uint64_t g2 = h2_ + carry1;
    const std::uint64_t use_g = 0 - (g2 >> 2);
    low = (h0_ & ~use_g) | (g0 & use_g);
    high = (h1_ & ~use_g) | (g1 & use_g);
  }

 private:
  using U128 = unsigned __int128;

  std::uint64_t r0_, r1_, s1_;
  std::uint64_t h0_ = 0, h1_ = 0, h2_ = 0;
};
#endif

// The accumulator h and the key r in five limbs of 26 bits, for 32-bit processors, which
// multiply 32 by 32 bits into 64.
class Poly1305Limbs26 {
 public:
  explicit Poly1305Limbs26(const std::uint8_t* r)
      : r_{LoadLittleEndian32(r) & 0x3ffffff, (LoadLittleEndian32(r + 3) >> 2) & 0x3ffff03,
           (LoadLittleEndian32(r + 6) >> 4) & 0x3ffc0ff,
           (LoadLittleEndian32(r + 9) >> 6) & 0x3f03fff,
           (LoadLittleEndian32(r + 12) >> 8) & 0x00fffff},
        s_{r_[1] * 5, r_[2] * 5, r_[3] * 5, r_[4] * 5} {}

  // A product's part at 2^130 and above comes back times five: limb i times limb j with
  // i + j >= 5 is taken with s = 5 r.
  [[gnu::always_inline]] void Blocks(const std::uint8_t* data, std::size_t count,
                                     std::uint32_t high_bit) {
    using U64 = std::uint64_t;
    const U64 r0 = r_[0], r1 = r_[1], r2 = r_[2], r3 = r_[3], r4 = r_[4];
    const U64 s1 = s_[0], s2 = s_[1], s3 = s_[2], s4 = s_[3];
    std::uint32_t h0 = h_[0], h1 = h_[1], h2 = h_[2], h3 = h_[3], h4 = h_[4];
    for (std::size_t i = 0; i < count; ++i, data += 16) {
      h0 += LoadLittleEndian32(data) & kMask;
      h1 += (LoadLittleEndian32(data + 3) >> 2) & kMask;
      h2 += (LoadLittleEndian32(data + 6) >> 4) & kMask;
      h3 += (LoadLittleEndian32(data + 9) >> 6) & kMask;
      h4 += (LoadLittleEndian32(data + 12) >> 8) | (high_bit << 24);

      U64 d0 = h0 * r0 + h1 * s4 + h2 * s3 + h3 * s2 + h4 * s1;
      U64 d1 = h0 * r1 + h1 * r0 + h2 * s4 + h3 * s3 + h4 * s2;
      U64 d2 = h0 * r2 + h1 * r1 + h2 * r0 + h3 * s4 + h4 * s3;
      U64 d3 = h0 * r3 + h1 * r2 + h2 * r1 + h3 * r0 + h4 * s4;
      U64 d4 = h0 * r4 + h1 * r3 + h2 * r2 + h3 * r1 + h4 * r0;

      d1 += d0 >> 26;
      h0 = d0 & kMask;
      d2 += d1 >> 26;
      h1 = d1 & kMask;
      d3 += d2 >> 26;
      h2 = d2 & kMask;
      d4 += d3 >> 26;
      h3 = d3 & kMask;
      h4 = d4 & kMask;
      h0 += static_cast<std::uint32_t>(d4 >> 26) * 5;
      h1 += h0 >> 26;
      h0 &= kMask;
    }
    h_[0] = h0;
    h_[1] = h1;
    h_[2] = h2;
    h_[3] = h3;
    h_[4] = h4;
  }

  // Whole blocks from runs in memory, one run after the other, each marked as a full block (the
  // AEAD construction pads its parts), four at a time in vectors, for callers built for AVX2 or
  // newer. Each lane takes every fourth block: every turn multiplies by r^4 and the last
  // multiplies block j of its four by r^(4 - j), so that the lanes' sum is the h that one block
  // at a time would give. When the count is no multiple of four, the first turn leaves its first
  // blocks empty: a lane that holds nothing adds nothing.
  [[gnu::always_inline]] __attribute__((target("avx2"))) void BlocksFourWide(
      std::span<const Poly1305BlockRun> runs) {
    std::size_t count = 0;
    for (const Poly1305BlockRun& run : runs) count += run.count;
    // The powers of r cost about two turns.
    if (count < 8) {
      for (const Poly1305BlockRun& run : runs) Blocks(run.data, run.count, 1);
      return;
    }
    const std::size_t empty = (4 - count % 4) % 4;
    const std::size_t turns = (count + empty) / 4;

    // Lane j of a turn holds block (0, 2, 1, 3)[j] of the turn's four, as two unpacking
    // instructions leave them.
    const U64x4 block_of_lane = {0, 2, 1, 3};

    // r^2 in every lane, then (r^4, r^4, r^3, r^3): whole-lane moves only, no lane written alone.
    U64x4 r1[5], squares[5], mixed[5], fourths[5];
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i) squares[i] = r1[i] = U64x4{} + r_[i];
    MultiplyLanes(squares, Multiplier(r1));
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i) {
      mixed[i] = __builtin_shufflevector(squares[i], r1[i], 0, 1, 4, 5);
      fourths[i] = squares[i];
    }
    MultiplyLanes(fourths, Multiplier(mixed));
    U64x4 each_powers[5], last_powers[5];
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i) {
      each_powers[i] = __builtin_shufflevector(fourths[i], fourths[i], 0, 0, 0, 0);
      last_powers[i] = __builtin_shufflevector(fourths[i], mixed[i], 0, 4, 2, 6);
    }
    const Multiplier each(each_powers), last(last_powers);

    const U64x4 first_block = U64x4{} + empty;
    const U64x4 h_lane = (U64x4)(block_of_lane == first_block);
    U64x4 h[5];
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i) h[i] = (U64x4{} + h_[i]) & h_lane;
    U64x4 high_bits = (U64x4)(block_of_lane >= first_block) & (1 << 24);
    std::size_t run = 0, taken = 0;
    auto next_block = [&] {
      while (taken == runs[run].count) {
        ++run;
        taken = 0;
      }
      return runs[run].data + 16 * taken++;
    };
    // Adds the next turn's blocks to h.
    auto add_turn = [&](std::size_t turn) __attribute__((always_inline, target("avx2"))) {
      while (run < runs.size() && taken == runs[run].count) {
        ++run;
        taken = 0;
      }
      // Two vectors of two blocks each. Blocks that are not side by side in one run are loaded
      // one by one, the first turn's empty ones as zeros.
      U64x4 first, second;
      if (turn > 0 && runs[run].count - taken >= 4) {
        std::memcpy(&first, runs[run].data + 16 * taken, 32);
        std::memcpy(&second, runs[run].data + 16 * taken + 32, 32);
        taken += 4;
      } else {
        U64x2 blocks[4];
        for (std::size_t k = 0; k < 4; ++k) {
          blocks[k] = U64x2{};
          if (turn > 0 || k >= empty) std::memcpy(&blocks[k], next_block(), 16);
        }
        first = __builtin_shufflevector(blocks[0], blocks[1], 0, 1, 2, 3);
        second = __builtin_shufflevector(blocks[2], blocks[3], 0, 1, 2, 3);
      }
      const U64x4 low = __builtin_shufflevector(first, second, 0, 4, 2, 6);
      const U64x4 high = __builtin_shufflevector(first, second, 1, 5, 3, 7);
      h[0] += low & kMaskLanes;
      h[1] += (low >> 26) & kMaskLanes;
      h[2] += ((low >> 52) | (high << 12)) & kMaskLanes;
      h[3] += (high >> 14) & kMaskLanes;
      h[4] += (high >> 40) | high_bits;
      high_bits = U64x4{} + (1 << 24);
    };
    // The last turn on its own, so that the others read their powers at fixed places.
    for (std::size_t turn = 0; turn + 1 < turns; ++turn) {
      add_turn(turn);
      MultiplyLanes(h, each);
    }
    add_turn(turns - 1);
    MultiplyLanes(h, last);
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i) {
      const U64x4 halves = h[i] + __builtin_shufflevector(h[i], h[i], 2, 3, 0, 1);
      h_[i] = static_cast<std::uint32_t>(halves[0] + halves[1]);
    }
    Carry(h_);
  }

  // The low 128 bits of h mod p.
  void Reduced(std::uint64_t& low, std::uint64_t& high) const {
    // Carried through twice: h is a little over 2^130 at most after the first round, so after
    // the second every limb is below 2^26 and h below 2p.
    std::uint32_t h[5] = {h_[0], h_[1], h_[2], h_[3], h_[4]};
    for (int round = 0; round < 2; ++round) {
      for (int i = 1; i < 5; ++i) {
        h[i] += h[i - 1] >> 26;
        h[i - 1] &= kMask;
      }
      h[0] += (h[4] >> 26) * 5;
      h[4] &= kMask;
    }

    // g = h + 5 - 2^130 is the value when it is not negative.
    std::uint32_t g[5];
    std::uint32_t carry = 5;
    for (int i = 0; i < 5; ++i) {
      g[i] = h[i] + carry;
      carry = g[i] >> 26;
      g[i] &= kMask;
    }
    const std::uint32_t use_g = 0 - carry;
    for (int i = 0; i < 5; ++i) h[i] = (h[i] & ~use_g) | (g[i] & use_g);

    low = std::uint64_t{h[0]} | std::uint64_t{h[1]} << 26 | std::uint64_t{h[2]} << 52;
    high = std::uint64_t{h[2]} >> 12 | std::uint64_t{h[3]} << 14 | std::uint64_t{h[4]} << 40;
  }

 private:
  static constexpr std::uint32_t kMask = 0x3ffffff;

  using U64x4 = std::uint64_t __attribute__((vector_size(32), aligned(16)));
  using U64x2 = std::uint64_t __attribute__((vector_size(16)));

  static constexpr U64x4 kMaskLanes = {kMask, kMask, kMask, kMask};

  // A power of r in each lane, with s = 5 r for the parts of a product that come back from 2^130.
  struct Multiplier {
    [[gnu::always_inline]] __attribute__((target("avx2"))) explicit Multiplier(
        const U64x4 (&powers)[5]) {
#pragma GCC unroll 5
      for (int i = 0; i < 5; ++i) {
        r[i] = powers[i];
        s[i] = (powers[i] << 2) + powers[i];
      }
    }
    U64x4 r[5], s[5];
  };

  // h r mod p in each lane, partly carried: every limb below 2^26 but the second and the last,
  // which may be a little over. h's limbs below 2^32, r's a little over 2^26 at most.
  [[gnu::always_inline]] __attribute__((target("avx2"))) static void MultiplyLanes(
      U64x4 (&h)[5], const Multiplier& m) {
    // Limb by limb of h, so that only the five sums and one limb need registers: 32-bit x86
    // has eight vector registers. Each round's sums are pinned, or the compiler would regroup
    // the additions and hold all 25 products at once, on the stack.
    U64x4 d[5];
#pragma GCC unroll 5
    for (int k = 0; k < 5; ++k) d[k] = Mul(h[0], m.r[k]);
#pragma GCC unroll 4
    for (int i = 1; i < 5; ++i) {
      Pin(d[0], d[1], d[2], d[3], d[4]);
      // Limb i of h times limb j of r lands in limb i + j; from 2^130 on it comes back times five.
#pragma GCC unroll 5
      for (int k = 0; k < 5; ++k) d[k] += Mul(h[i], k >= i ? m.r[k - i] : m.s[k - i + 5]);
    }
    // Two carry chains side by side, from the first limb and from the fourth.
    d[1] += d[0] >> 26;
    d[0] &= kMaskLanes;
    d[4] += d[3] >> 26;
    d[3] &= kMaskLanes;
    d[2] += d[1] >> 26;
    d[1] &= kMaskLanes;
    const U64x4 top = d[4] >> 26;
    d[4] &= kMaskLanes;
    d[0] += (top << 2) + top;
    d[3] += d[2] >> 26;
    h[2] = d[2] & kMaskLanes;
    d[1] += d[0] >> 26;
    h[0] = d[0] & kMaskLanes;
    h[1] = d[1];
    h[4] = d[4] + (d[3] >> 26);
    h[3] = d[3] & kMaskLanes;
  }

  // An empty instruction that takes and gives the vectors in registers, which the compiler cannot
  // see through.
  [[gnu::always_inline]] __attribute__((target("avx2"))) static void Pin(U64x4& a, U64x4& b,
                                                                         U64x4& c, U64x4& d,
                                                                         U64x4& e) {
    asm("" : "+x"(a), "+x"(b), "+x"(c), "+x"(d), "+x"(e));
  }

  // The low 32 bits of each lane of a times those of b, 64 bits per lane.
  [[gnu::always_inline]] __attribute__((target("avx2"))) static U64x4 Mul(const U64x4& a,
                                                                          const U64x4& b) {
    using I32x8 = int __attribute__((vector_size(32)));
    return reinterpret_cast<U64x4>(
        __builtin_ia32_pmuludq256(reinterpret_cast<I32x8>(a), reinterpret_cast<I32x8>(b)));
  }

  // Every limb below 2^26 but the second, which may be a little over.
  static void Carry(std::uint32_t (&h)[5]) {
    for (int i = 1; i < 5; ++i) {
      h[i] += h[i - 1] >> 26;
      h[i - 1] &= kMask;
    }
    h[0] += (h[4] >> 26) * 5;
    h[4] &= kMask;
    h[1] += h[0] >> 26;
    h[0] &= kMask;
  }

  std::uint32_t r_[5];
  std::uint32_t s_[4];
  std::uint32_t h_[5] = {};
};

// The authenticator on limbs of either size; Poly1305Mac takes those that suit the processor.
template <typename Limbs>
class BasicPoly1305Mac {
 public:
  explicit BasicPoly1305Mac(std::span<const std::uint8_t, 32> key)
      : limbs_(key.data()),
        pad0_(LoadLittleEndian64(key.data() + 16)),
        pad1_(LoadLittleEndian64(key.data() + 24)) {}

  // Bytes whose last partial block is filled up with zeros, as the AEAD construction wants.
  [[gnu::always_inline]] void AddZeroPadded(std::span<const std::uint8_t> bytes) {
    AddWithTail(bytes, false);
  }

  // What the AEAD construction authenticates: the associated data and the data, each
  // zero-padded, then their lengths.
  void AddAead(std::span<const std::uint8_t> associated, std::span<const std::uint8_t> data) {
    AddZeroPadded(associated);
    AddZeroPadded(data);
    const auto lengths = AeadLengths(associated, data);
    limbs_.Blocks(lengths.data(), 1, 1);
  }

  // The same in one pass of four blocks at a time where the limbs can (Poly1305Limbs26), for
  // callers built for AVX2 or newer.
  [[gnu::always_inline]] __attribute__((target("avx2"))) void AddAeadFourWide(
      std::span<const std::uint8_t> associated, std::span<const std::uint8_t> data) {
    std::uint8_t associated_end[16] = {};
    const std::size_t associated_rest = associated.size() % 16;
    // Copied only when there is something: an empty span may have no address.
    if (associated_rest != 0) {
      std::memcpy(associated_end, associated.data() + associated.size() - associated_rest,
                  associated_rest);
    }
    std::uint8_t data_end_and_lengths[32] = {};
    const std::size_t data_rest = data.size() % 16;
    if (data_rest != 0) {
      std::memcpy(data_end_and_lengths, data.data() + data.size() - data_rest, data_rest);
    }
    // Stored whole, as x86 orders bytes: stored byte by byte, they would hold up the vector load
    // that reads them.
    const std::uint64_t lengths[2] = {associated.size(), data.size()};
    const bool data_padded = data_rest != 0;
    std::memcpy(data_end_and_lengths + 16 * data_padded, lengths, 16);
    const Poly1305BlockRun runs[] = {
        {associated.data(), associated.size() / 16},
        {associated_end, associated_rest != 0},
        {data.data(), data.size() / 16},
        {data_end_and_lengths, 1u + data_padded},
    };
    limbs_.BlocksFourWide(runs);
  }

  // The whole message, a last partial block marked with 0x01 as Poly1305 itself wants.
  void AddMessage(std::span<const std::uint8_t> bytes) { AddWithTail(bytes, true); }

  CipherTag Finish() const {
    // The tag is (h mod p) + pad modulo 2^128.
    std::uint64_t h0, h1;
    limbs_.Reduced(h0, h1);
    const std::uint64_t tag0 = h0 + pad0_;
    const std::uint64_t tag1 = h1 + pad1_ + (tag0 < h0);
    CipherTag tag;
    StoreLittleEndian64(tag0, tag.data());
    StoreLittleEndian64(tag1, tag.data() + 8);
    return tag;
  }

 private:
  // Whole blocks, then the last partial one filled up with zeros: marked, a 0x01 follows its
  // bytes in place of the block's high bit.
  [[gnu::always_inline]] void AddWithTail(std::span<const std::uint8_t> bytes, bool marked) {
    const std::size_t whole = bytes.size() / 16;
    limbs_.Blocks(bytes.data(), whole, 1);
    const auto rest = bytes.subspan(whole * 16);
    if (rest.empty()) return;
    std::uint8_t block[16] = {};
    std::copy(rest.begin(), rest.end(), block);
    if (marked) block[rest.size()] = 1;
    limbs_.Blocks(block, 1, marked ? 0 : 1);
  }

  static std::array<std::uint8_t, 16> AeadLengths(std::span<const std::uint8_t> associated,
                                                  std::span<const std::uint8_t> data) {
    std::array<std::uint8_t, 16> lengths;
    StoreLittleEndian64(associated.size(), lengths.data());
    StoreLittleEndian64(data.size(), lengths.data() + 8);
    return lengths;
  }

  Limbs limbs_;
  std::uint64_t pad0_, pad1_;
};

#ifdef __SIZEOF_INT128__
using Poly1305Mac = BasicPoly1305Mac<Poly1305Limbs64>;
#else
using Poly1305Mac = BasicPoly1305Mac<Poly1305Limbs26>;
#endif

}  // namespace olma
