#include "core/chacha20_poly1305.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/little_endian.h"
#include "core/poly1305_mac.h"

namespace olma {
namespace {

static_assert(std::endian::native == std::endian::little, "the keystream is stored as whole words");

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kLanes = 8;
constexpr std::size_t kBatchBytes = kLanes * kBlockBytes;
constexpr int kDoubleRounds = 10;

using State = std::array<std::uint32_t, 16>;
// Aligned to 16 only, so that no function needs its stack aligned beyond what every x86 calling
// convention gives.
using U32x8 = std::uint32_t __attribute__((vector_size(32), aligned(16)));
using U8x32 = std::uint8_t __attribute__((vector_size(32), aligned(16)));

State InitialState(const CipherKey& key, const CipherNonce& nonce, std::uint32_t counter) {
  State state;
  state[0] = 0x61707865;  // "expand 32-byte k"
  state[1] = 0x3320646e;
  state[2] = 0x79622d32;
  state[3] = 0x6b206574;
  for (int i = 0; i < 8; ++i) state[4 + i] = LoadLittleEndian32(key.data() + 4 * i);
  state[12] = counter;
  for (int i = 0; i < 3; ++i) state[13 + i] = LoadLittleEndian32(nonce.data() + 4 * i);
  return state;
}

// The single block and the eight-block batch run the same rounds; T is a word or a vector
// holding that word of eight blocks. Vectors go by reference only: passed by value they would
// depend on the calling convention of the instruction set.
//
// Rotations are shifts, which the compiler turns into one rotate instruction where there is
// one; with kByteShuffles the rotations by whole bytes shuffle bytes instead.
enum class Rotation { kShifts, kByteShuffles };

template <int kBits, Rotation kHow, typename T>
[[gnu::always_inline]] inline void XorRotate(T& value, const T& other) {
  value ^= other;
  if constexpr (kHow == Rotation::kByteShuffles && kBits == 16) {
    const U8x32 bytes = __builtin_bit_cast(U8x32, value);
    value =
        __builtin_bit_cast(T, __builtin_shufflevector(bytes, bytes, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11,
                                                      8, 9, 14, 15, 12, 13, 18, 19, 16, 17, 22, 23,
                                                      20, 21, 26, 27, 24, 25, 30, 31, 28, 29));
  } else if constexpr (kHow == Rotation::kByteShuffles && kBits == 8) {
    const U8x32 bytes = __builtin_bit_cast(U8x32, value);
    value =
        __builtin_bit_cast(T, __builtin_shufflevector(bytes, bytes, 3, 0, 1, 2, 7, 4, 5, 6, 11, 8,
                                                      9, 10, 15, 12, 13, 14, 19, 16, 17, 18, 23, 20,
                                                      21, 22, 27, 24, 25, 26, 31, 28, 29, 30));
  } else {
    value = (value << kBits) | (value >> (32 - kBits));
  }
}

template <Rotation kHow, typename T>
[[gnu::always_inline]] inline void QuarterRound(T& a, T& b, T& c, T& d) {
  a += b;
  XorRotate<16, kHow>(d, a);
  c += d;
  XorRotate<12, kHow>(b, c);
  a += b;
  XorRotate<8, kHow>(d, a);
  c += d;
  XorRotate<7, kHow>(b, c);
}

// After each double round comes a share of other work (the authenticator), so that the
// processor can run both side by side.
template <Rotation kHow, typename T, typename SideWork>
[[gnu::always_inline]] inline void TwentyRounds(T (&x)[16], SideWork&& side_work) {
  for (int round = 0; round < kDoubleRounds; ++round) {
    QuarterRound<kHow>(x[0], x[4], x[8], x[12]);
    QuarterRound<kHow>(x[1], x[5], x[9], x[13]);
    QuarterRound<kHow>(x[2], x[6], x[10], x[14]);
    QuarterRound<kHow>(x[3], x[7], x[11], x[15]);
    QuarterRound<kHow>(x[0], x[5], x[10], x[15]);
    QuarterRound<kHow>(x[1], x[6], x[11], x[12]);
    QuarterRound<kHow>(x[2], x[7], x[8], x[13]);
    QuarterRound<kHow>(x[3], x[4], x[9], x[14]);
    side_work(round);
  }
}

void XorOneBlock(const State& state, std::span<std::uint8_t> data) {
  std::uint32_t x[16];
  std::copy(state.begin(), state.end(), x);
  TwentyRounds<Rotation::kShifts>(x, [](int) {});
  std::uint8_t keystream[kBlockBytes];
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t word = x[i] + state[i];
    std::memcpy(keystream + 4 * i, &word, 4);
  }
  for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= keystream[i];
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

// Eight blocks at once, block b of the batch in lane b of every vector; up to 512 bytes. When
// a MAC is given it takes in the batch's bytes as they are before the XOR, during the rounds.
template <Rotation kHow>
[[gnu::always_inline]] inline void XorEightBlocks(const State& state, std::span<std::uint8_t> data,
                                                  Poly1305Mac* mac) {
  U32x8 x[16];
  for (int i = 0; i < 16; ++i) x[i] = state[i] + U32x8{};
  const U32x8 lane_counters = {0, 1, 2, 3, 4, 5, 6, 7};
  x[12] += lane_counters;

  // Whole pairs of MAC blocks shared out over the double rounds; the last one takes the rest.
  const std::size_t mac_pairs = data.size() / 32;
  std::size_t mac_done = 0;
  // Inlined, or every call would cost a spill of all sixteen vectors.
  TwentyRounds<kHow>(
      x, [&](int round) __attribute__((always_inline)) {
        if (mac == nullptr) return;
        const std::size_t until =
            round + 1 == kDoubleRounds ? data.size() : mac_pairs * (round + 1) / kDoubleRounds * 32;
        mac->AddZeroPadded(data.subspan(mac_done, until - mac_done));
        mac_done = until;
      });

  for (int i = 0; i < 16; ++i) x[i] += state[i];
  x[12] += lane_counters;
  Transpose(x);
  Transpose(x + 8);

  // Block b is now x[b] (words 0 to 7) followed by x[b + 8] (words 8 to 15).
  for (std::size_t piece = 0; piece < 2 * kLanes && piece * 32 < data.size(); ++piece) {
    const U32x8& keystream = x[piece / 2 + 8 * (piece % 2)];
    std::uint8_t* bytes = data.data() + piece * 32;
    const std::size_t size = std::min<std::size_t>(32, data.size() - piece * 32);
    if (size == 32) {
      U32x8 words;
      std::memcpy(&words, bytes, 32);
      words ^= keystream;
      std::memcpy(bytes, &words, 32);
    } else {
      std::uint8_t tail[32];
      std::memcpy(tail, &keystream, 32);
      for (std::size_t i = 0; i < size; ++i) bytes[i] ^= tail[i];
    }
  }
}

// The keystream from the state's block on XORed onto the data; a MAC given takes in the data
// as it was before, zero-padded.
template <Rotation kHow>
[[gnu::always_inline]] inline void XorStreamBody(State state, std::span<std::uint8_t> data,
                                                 Poly1305Mac* mac) {
  std::size_t offset = 0;
  // A batch of eight pays off from two blocks on.
  while (data.size() - offset > kBlockBytes) {
    const std::size_t size = std::min(kBatchBytes, data.size() - offset);
    XorEightBlocks<kHow>(state, data.subspan(offset, size), mac);
    state[12] += kLanes;
    offset += size;
  }
  if (offset == data.size()) return;
  if (mac != nullptr) mac->AddZeroPadded(data.subspan(offset));
  XorOneBlock(state, data.subspan(offset));
}

void XorStreamPortable(const State& state, std::span<std::uint8_t> data, Poly1305Mac* mac) {
  XorStreamBody<Rotation::kShifts>(state, data, mac);
}

// The same code built again for wider instruction sets of newer x86 processors: with AVX2 the
// vectors fill one register, AVX-512 adds a rotate instruction, and BMI2 (which comes with
// both) a multiplication that suits the MAC.
#if defined(__x86_64__) || defined(__i386__)
#define OLMA_CHACHA20_X86_VARIANTS 1

__attribute__((target("avx2,bmi2"))) void XorStreamAvx2(const State& state,
                                                        std::span<std::uint8_t> data,
                                                        Poly1305Mac* mac) {
  XorStreamBody<Rotation::kByteShuffles>(state, data, mac);
}

__attribute__((target("avx512f,avx512vl,bmi2"))) void XorStreamAvx512(const State& state,
                                                                      std::span<std::uint8_t> data,
                                                                      Poly1305Mac* mac) {
  XorStreamBody<Rotation::kShifts>(state, data, mac);
}

bool Supported(ChaCha20Variant variant) {
  switch (variant) {
    case ChaCha20Variant::kAvx512:
      return __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
    case ChaCha20Variant::kAvx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    case ChaCha20Variant::kPortable:
      return true;
  }
  return false;
}
#else

bool Supported(ChaCha20Variant variant) {
  return variant == ChaCha20Variant::kPortable;
}
#endif

void XorStream([[maybe_unused]] ChaCha20Variant variant, const State& state,
               std::span<std::uint8_t> data, Poly1305Mac* mac) {
#ifdef OLMA_CHACHA20_X86_VARIANTS
  if (variant == ChaCha20Variant::kAvx512 && Supported(variant)) {
    return XorStreamAvx512(state, data, mac);
  }
  if (variant == ChaCha20Variant::kAvx2 && Supported(variant)) {
    return XorStreamAvx2(state, data, mac);
  }
#endif
  XorStreamPortable(state, data, mac);
}

#if defined(OLMA_CHACHA20_X86_VARIANTS) && !defined(__SIZEOF_INT128__)
#define OLMA_POLY1305_FOUR_WIDE 1

__attribute__((target("avx2"))) void AddAeadInVectors(Poly1305Mac& mac,
                                                      std::span<const std::uint8_t> associated,
                                                      std::span<const std::uint8_t> data) {
  mac.AddAeadFourWide(associated, data);
}
#endif

// In 26-bit limbs (32-bit processors) the MAC's chain of multiplications is the slow part of the
// cipher: with AVX2 it takes in its whole input four blocks at a time in vectors, in a pass of its
// own beside the keystream's. False where it cannot.
bool AddAeadFourWide([[maybe_unused]] ChaCha20Variant variant, [[maybe_unused]] Poly1305Mac& mac,
                     [[maybe_unused]] std::span<const std::uint8_t> associated,
                     [[maybe_unused]] std::span<const std::uint8_t> data) {
#ifdef OLMA_POLY1305_FOUR_WIDE
  if (variant != ChaCha20Variant::kPortable && Supported(variant)) {
    AddAeadInVectors(mac, associated, data);
    return true;
  }
#endif
  return false;
}

// The one-time key is the first half of keystream block 0; the data's blocks start at 1.
Poly1305Mac AeadMac(const State& block_zero) {
  std::array<std::uint8_t, kBlockBytes> keystream{};
  XorOneBlock(block_zero, keystream);
  return Poly1305Mac(std::span(keystream).first<32>());
}

CipherTag AeadFinish(Poly1305Mac& mac, std::size_t associated_size, std::size_t data_size) {
  std::uint8_t lengths[16];
  StoreLittleEndian64(associated_size, lengths);
  StoreLittleEndian64(data_size, lengths + 8);
  mac.AddZeroPadded(lengths);
  return mac.Finish();
}

bool TagsEqual(const CipherTag& a, const CipherTag& b) {
  // No early exit: the time taken tells nothing about where the tags differ.
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

}  // namespace

ChaCha20Variant BestChaCha20Variant() {
  for (auto variant : {ChaCha20Variant::kAvx512, ChaCha20Variant::kAvx2}) {
    if (Supported(variant)) return variant;
  }
  return ChaCha20Variant::kPortable;
}

std::vector<ChaCha20Variant> SupportedChaCha20Variants() {
  std::vector<ChaCha20Variant> variants;
  for (auto variant :
       {ChaCha20Variant::kPortable, ChaCha20Variant::kAvx2, ChaCha20Variant::kAvx512}) {
    if (Supported(variant)) variants.push_back(variant);
  }
  return variants;
}

std::string_view ChaCha20VariantName(ChaCha20Variant variant) {
  switch (variant) {
    case ChaCha20Variant::kAvx512:
      return "AVX-512";
    case ChaCha20Variant::kAvx2:
      return "AVX2";
    case ChaCha20Variant::kPortable:
      return "portable";
  }
  return "unknown";
}

void ChaCha20Xor(const CipherKey& key, const CipherNonce& nonce, std::uint32_t counter,
                 std::span<std::uint8_t> data, ChaCha20Variant variant) {
  XorStream(variant, InitialState(key, nonce, counter), data, nullptr);
}

CipherTag Poly1305(const std::array<std::uint8_t, 32>& one_time_key,
                   std::span<const std::uint8_t> message) {
  Poly1305Mac mac(one_time_key);
  mac.AddMessage(message);
  return mac.Finish();
}

CipherTag AeadSeal(const CipherKey& key, const CipherNonce& nonce,
                   std::span<const std::uint8_t> associated, std::span<std::uint8_t> data,
                   ChaCha20Variant variant) {
  State state = InitialState(key, nonce, 0);
  Poly1305Mac mac = AeadMac(state);
  state[12] = 1;
  XorStream(variant, state, data, nullptr);
  if (!AddAeadFourWide(variant, mac, associated, data)) mac.AddAead(associated, data);
  return mac.Finish();
}

bool AeadOpen(const CipherKey& key, const CipherNonce& nonce,
              std::span<const std::uint8_t> associated, std::span<std::uint8_t> data,
              const CipherTag& tag, ChaCha20Variant variant) {
  State state = InitialState(key, nonce, 0);
  Poly1305Mac mac = AeadMac(state);
  state[12] = 1;
  if (AddAeadFourWide(variant, mac, associated, data)) {
    // The tag first, so that data it refuses is never touched.
    if (!TagsEqual(mac.Finish(), tag)) return false;
    XorStream(variant, state, data, nullptr);
    return true;
  }
  mac.AddZeroPadded(associated);
  // The MAC reads each batch before its XOR, both in one pass.
  XorStream(variant, state, data, &mac);
  if (TagsEqual(AeadFinish(mac, associated.size(), data.size()), tag)) return true;
  XorStream(variant, state, data, nullptr);  // back as it was
  return false;
}

}  // namespace olma
