#include "core/chacha20_poly1305.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace olma {
namespace {

static_assert(std::endian::native == std::endian::little, "the keystream is stored as whole words");

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kLanes = 8;
constexpr std::size_t kBatchBytes = kLanes * kBlockBytes;

using State = std::array<std::uint32_t, 16>;
using U32x8 = std::uint32_t __attribute__((vector_size(32)));

std::uint32_t Load32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

std::uint64_t Load64(const std::uint8_t* bytes) {
  return std::uint64_t{Load32(bytes)} | std::uint64_t{Load32(bytes + 4)} << 32;
}

void Store64(std::uint64_t value, std::uint8_t* bytes) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

State InitialState(const CipherKey& key, const CipherNonce& nonce, std::uint32_t counter) {
  State state;
  state[0] = 0x61707865;  // "expand 32-byte k"
  state[1] = 0x3320646e;
  state[2] = 0x79622d32;
  state[3] = 0x6b206574;
  for (int i = 0; i < 8; ++i) state[4 + i] = Load32(key.data() + 4 * i);
  state[12] = counter;
  for (int i = 0; i < 3; ++i) state[13 + i] = Load32(nonce.data() + 4 * i);
  return state;
}

// Both the single block and the eight-block batch run the same rounds; T is a word or a
// vector holding that word of eight blocks. Vectors go by reference only: passed by value
// they would depend on the calling convention of the instruction set.
template <typename T>
[[gnu::always_inline]] inline void XorRotate(T& value, const T& other, int bits) {
  value ^= other;
  value = (value << bits) | (value >> (32 - bits));
}

template <typename T>
[[gnu::always_inline]] inline void QuarterRound(T& a, T& b, T& c, T& d) {
  a += b;
  XorRotate(d, a, 16);
  c += d;
  XorRotate(b, c, 12);
  a += b;
  XorRotate(d, a, 8);
  c += d;
  XorRotate(b, c, 7);
}

template <typename T>
[[gnu::always_inline]] inline void TwentyRounds(T (&x)[16]) {
  for (int i = 0; i < 10; ++i) {
    QuarterRound(x[0], x[4], x[8], x[12]);
    QuarterRound(x[1], x[5], x[9], x[13]);
    QuarterRound(x[2], x[6], x[10], x[14]);
    QuarterRound(x[3], x[7], x[11], x[15]);
    QuarterRound(x[0], x[5], x[10], x[15]);
    QuarterRound(x[1], x[6], x[11], x[12]);
    QuarterRound(x[2], x[7], x[8], x[13]);
    QuarterRound(x[3], x[4], x[9], x[14]);
  }
}

void XorOneBlock(const State& state, std::uint8_t* data, std::size_t size) {
  std::uint32_t x[16];
  std::copy(state.begin(), state.end(), x);
  TwentyRounds(x);
  std::uint8_t keystream[kBlockBytes];
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t word = x[i] + state[i];
    std::memcpy(keystream + 4 * i, &word, 4);
  }
  for (std::size_t i = 0; i < size; ++i) data[i] ^= keystream[i];
}

// Rows in, columns out: afterwards rows[b] holds the eight words that were lane b.
[[gnu::always_inline]] inline void Transpose(U32x8* rows) {
  U32x8 t[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(rows[i], rows[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[i + 1] = __builtin_shufflevector(rows[i], rows[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  U32x8 u[8];
  for (int i = 0; i < 8; i += 4) {
    u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int i = 0; i < 4; ++i) {
    rows[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    rows[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// Eight blocks at once, block b of the batch in lane b of every vector. Up to 512 bytes.
[[gnu::always_inline]] inline void XorEightBlocksBody(const State& state, std::uint8_t* data,
                                                      std::size_t size) {
  U32x8 x[16];
  for (int i = 0; i < 16; ++i) x[i] = state[i] + U32x8{};
  const U32x8 lane_counters = {0, 1, 2, 3, 4, 5, 6, 7};
  x[12] += lane_counters;
  TwentyRounds(x);
  for (int i = 0; i < 16; ++i) x[i] += state[i];
  x[12] += lane_counters;
  Transpose(x);
  Transpose(x + 8);

  // Block b is now x[b] (words 0 to 7) followed by x[b + 8] (words 8 to 15).
  if (size == kBatchBytes) {
    for (std::size_t b = 0; b < kLanes; ++b) {
      for (std::size_t half = 0; half < 2; ++half) {
        U32x8 words;
        std::uint8_t* at = data + b * kBlockBytes + half * 32;
        std::memcpy(&words, at, 32);
        words ^= x[b + 8 * half];
        std::memcpy(at, &words, 32);
      }
    }
    return;
  }
  alignas(32) std::uint8_t keystream[kBatchBytes];
  for (std::size_t b = 0; b < kLanes; ++b) {
    std::memcpy(keystream + b * kBlockBytes, &x[b], 32);
    std::memcpy(keystream + b * kBlockBytes + 32, &x[b + 8], 32);
  }
  for (std::size_t i = 0; i < size; ++i) data[i] ^= keystream[i];
}

void XorEightBlocksPortable(const State& state, std::uint8_t* data, std::size_t size) {
  XorEightBlocksBody(state, data, size);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void XorEightBlocksAvx2(const State& state, std::uint8_t* data,
                                                        std::size_t size) {
  XorEightBlocksBody(state, data, size);
}
#endif

void XorEightBlocks(const State& state, std::uint8_t* data, std::size_t size) {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) return XorEightBlocksAvx2(state, data, size);
#endif
  XorEightBlocksPortable(state, data, size);
}

using U128 = unsigned __int128;

// Poly1305 with the accumulator h in two 64-bit limbs plus a few bits above 2^128, and r in two
// limbs; 2^130 folds back as 5.
class Poly1305Mac {
 public:
  explicit Poly1305Mac(const std::uint8_t* key)
      : r0_(Load64(key) & 0x0ffffffc0fffffff),
        r1_(Load64(key + 8) & 0x0ffffffc0ffffffc),
        s1_(r1_ + (r1_ >> 2)),
        pad0_(Load64(key + 16)),
        pad1_(Load64(key + 24)) {}

  // Whole 16-byte blocks; `high_bit` is 1 for message blocks and 0 for a final block that
  // carries its own 0x01 marker.
  void Blocks(const std::uint8_t* data, std::size_t count, std::uint64_t high_bit) {
    std::uint64_t h0 = h0_, h1 = h1_, h2 = h2_;
    for (std::size_t i = 0; i < count; ++i, data += 16) {
      const U128 sum0 = U128{h0} + Load64(data);
      const U128 sum1 = U128{h1} + Load64(data + 8) + static_cast<std::uint64_t>(sum0 >> 64);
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

      // Everything at 2^130 and above comes back times five.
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

  // Message bytes whose last partial block is filled with zeros, as the AEAD wants.
  void ZeroPadded(std::span<const std::uint8_t> data) {
    const std::size_t whole = data.size() / 16;
    Blocks(data.data(), whole, 1);
    const auto rest = data.subspan(whole * 16);
    if (rest.empty()) return;
    std::uint8_t block[16] = {};
    std::copy(rest.begin(), rest.end(), block);
    Blocks(block, 1, 1);
  }

  // The message as it stands, its last partial block marked with 0x01.
  void Message(std::span<const std::uint8_t> data) {
    const std::size_t whole = data.size() / 16;
    Blocks(data.data(), whole, 1);
    const auto rest = data.subspan(whole * 16);
    if (rest.empty()) return;
    std::uint8_t block[16] = {};
    std::copy(rest.begin(), rest.end(), block);
    block[rest.size()] = 1;
    Blocks(block, 1, 0);
  }

  CipherTag Finish() const {
    // h may still exceed p = 2^130 - 5 once; h + 5 reaching 2^130 says so.
    const std::uint64_t g0 = h0_ + 5;
    const std::uint64_t carry0 = g0 < 5;
    const std::uint64_t g1 = h1_ + carry0;
    const std::uint64_t carry1 = g1 < carry0;
    const std::uint64_t g2 = h2_ + carry1;
    const std::uint64_t use_g = 0 - (g2 >> 2);
    const std::uint64_t h0 = (h0_ & ~use_g) | (g0 & use_g);
    const std::uint64_t h1 = (h1_ & ~use_g) | (g1 & use_g);

    const U128 tag0 = U128{h0} + pad0_;
    const std::uint64_t tag1 = h1 + pad1_ + static_cast<std::uint64_t>(tag0 >> 64);
    CipherTag tag;
    Store64(static_cast<std::uint64_t>(tag0), tag.data());
    Store64(tag1, tag.data() + 8);
    return tag;
  }

 private:
  std::uint64_t r0_, r1_, s1_, pad0_, pad1_;
  std::uint64_t h0_ = 0, h1_ = 0, h2_ = 0;
};

CipherTag AeadTag(const CipherKey& key, const CipherNonce& nonce,
                  std::span<const std::uint8_t> associated,
                  std::span<const std::uint8_t> ciphertext) {
  std::uint8_t one_time_key[kBlockBytes] = {};
  XorOneBlock(InitialState(key, nonce, 0), one_time_key, kBlockBytes);
  Poly1305Mac mac(one_time_key);
  mac.ZeroPadded(associated);
  mac.ZeroPadded(ciphertext);
  std::uint8_t lengths[16];
  Store64(associated.size(), lengths);
  Store64(ciphertext.size(), lengths + 8);
  mac.Blocks(lengths, 1, 1);
  return mac.Finish();
}

bool TagsEqual(const CipherTag& a, const CipherTag& b) {
  // No early exit: the time taken tells nothing about where the tags differ.
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

}  // namespace

void ChaCha20Xor(const CipherKey& key, const CipherNonce& nonce, std::uint32_t counter,
                 std::span<std::uint8_t> data) {
  State state = InitialState(key, nonce, counter);
  std::size_t offset = 0;
  // A batch of eight pays off from two blocks on.
  while (data.size() - offset > kBlockBytes) {
    const std::size_t size = std::min(kBatchBytes, data.size() - offset);
    XorEightBlocks(state, data.data() + offset, size);
    state[12] += kLanes;
    offset += size;
  }
  if (offset < data.size()) XorOneBlock(state, data.data() + offset, data.size() - offset);
}

CipherTag Poly1305(const std::array<std::uint8_t, 32>& one_time_key,
                   std::span<const std::uint8_t> message) {
  Poly1305Mac mac(one_time_key.data());
  mac.Message(message);
  return mac.Finish();
}

CipherTag AeadSeal(const CipherKey& key, const CipherNonce& nonce,
                   std::span<const std::uint8_t> associated, std::span<std::uint8_t> data) {
  ChaCha20Xor(key, nonce, 1, data);
  return AeadTag(key, nonce, associated, data);
}

bool AeadOpen(const CipherKey& key, const CipherNonce& nonce,
              std::span<const std::uint8_t> associated, std::span<std::uint8_t> data,
              const CipherTag& tag) {
  if (!TagsEqual(AeadTag(key, nonce, associated, data), tag)) return false;
  ChaCha20Xor(key, nonce, 1, data);
  return true;
}

}  // namespace olma
