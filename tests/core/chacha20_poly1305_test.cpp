#include "core/chacha20_poly1305.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <numeric>
#include <random>
#include <vector>

#include "core/hex.h"
#include "core/poly1305_mac.h"

namespace olma {
namespace {

using test::Bytes;
using test::Hex;
using test::HexArray;

constexpr std::string_view kSunscreen =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
    "future, sunscreen would be it.";

template <typename Limbs>
CipherTag Poly1305With(const std::array<std::uint8_t, 32>& key,
                       std::span<const std::uint8_t> message) {
  BasicPoly1305Mac<Limbs> mac(key);
  mac.AddMessage(message);
  return mac.Finish();
}

template <typename Limbs>
CipherTag AeadInputWith(const std::array<std::uint8_t, 32>& key,
                        std::span<const std::uint8_t> associated,
                        std::span<const std::uint8_t> data) {
  BasicPoly1305Mac<Limbs> mac(key);
  mac.AddAead(associated, data);
  return mac.Finish();
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) CipherTag AeadInputFourWide(
    const std::array<std::uint8_t, 32>& key, std::span<const std::uint8_t> associated,
    std::span<const std::uint8_t> data) {
  BasicPoly1305Mac<Poly1305Limbs26> mac(key);
  mac.AddAeadFourWide(associated, data);
  return mac.Finish();
}
#endif

CipherKey CountingKey(std::uint8_t first) {
  CipherKey key;
  std::iota(key.begin(), key.end(), first);
  return key;
}

TEST(ChaCha20, KeystreamBlock) {
  std::vector<std::uint8_t> block(64, 0);
  ChaCha20Xor(CountingKey(0), HexArray<12>("000000090000004a00000000"), 1, block);
  EXPECT_EQ(block, Hex("10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
                       "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e"));
}

TEST(ChaCha20, EnciphersAndDeciphers) {
  const auto nonce = HexArray<12>("000000000000004a00000000");
  for (ChaCha20Variant variant : SupportedChaCha20Variants()) {
    SCOPED_TRACE(ChaCha20VariantName(variant));
    std::vector<std::uint8_t> data = Bytes(kSunscreen);
    ChaCha20Xor(CountingKey(0), nonce, 1, data, variant);
    EXPECT_EQ(data, Hex("6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0b"
                        "f91b65c5524733ab8f593dabcd62b3571639d624e65152ab8f530c359f0861d8"
                        "07ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab7793736"
                        "5af90bbf74a35be6b40b8eedf2785e42874d"));
    ChaCha20Xor(CountingKey(0), nonce, 1, data, variant);
    EXPECT_EQ(data, Bytes(kSunscreen));
  }
}

// The portable variant runs everywhere; the best one is the last listed and runs by default.
// The line names the variants whose tests ran here, for the Windows tests' log.
TEST(ChaCha20, VariantsOfThisProcessor) {
  const std::vector<ChaCha20Variant> variants = SupportedChaCha20Variants();
  ASSERT_FALSE(variants.empty());
  EXPECT_EQ(variants.front(), ChaCha20Variant::kPortable);
  EXPECT_EQ(variants.back(), BestChaCha20Variant());
  std::string names;
  for (ChaCha20Variant variant : variants) {
    names += (names.empty() ? "" : " ") + std::string(ChaCha20VariantName(variant));
  }
  std::cout << "cipher variants: " << names << std::endl;
}

// The one-time Poly1305 key of the AEAD is the first half of keystream block 0.
TEST(ChaCha20, OneTimeKeyGeneration) {
  std::vector<std::uint8_t> block(32, 0);
  ChaCha20Xor(CountingKey(0x80), HexArray<12>("000000000001020304050607"), 0, block);
  EXPECT_EQ(block, Hex("8ad5a08b905f81cc815040274ab29471a833b637e3fd0da508dbb8e2fdd1a646"));
}

// Lengths around the batch of eight blocks, in every variant, must give the same keystream as
// one long portable run.
TEST(ChaCha20, AnyLengthContinuesTheSameKeystream) {
  const CipherKey key = CountingKey(7);
  const auto nonce = HexArray<12>("0102030405060708090a0b0c");
  std::vector<std::uint8_t> whole(1600, 0);
  ChaCha20Xor(key, nonce, 3, whole, ChaCha20Variant::kPortable);
  for (ChaCha20Variant variant : SupportedChaCha20Variants()) {
    SCOPED_TRACE(ChaCha20VariantName(variant));
    for (std::size_t size : {1, 31, 32, 33, 63, 64, 65, 128, 484, 511, 512, 513, 575, 576, 1025}) {
      // Start at a block edge: block 3 + offset/64.
      for (std::size_t offset : {0, 64, 448}) {
        std::vector<std::uint8_t> part(size, 0);
        ChaCha20Xor(key, nonce, static_cast<std::uint32_t>(3 + offset / 64), part, variant);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + offset))
            << size << " bytes at " << offset;
      }
    }
  }
}

TEST(Poly1305, Vectors) {
  struct Case {
    std::string_view key;
    std::vector<std::uint8_t> message;
    std::string_view tag;
  } cases[] = {
      {"85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b",
       Bytes("Cryptographic Forum Research Group"), "a8061dc1305136c6c22b8baf0c0127a9"},
      // Values chosen to hit the carries and the final reduction modulo 2^130 - 5.
      {"0200000000000000000000000000000000000000000000000000000000000000",
       Hex("ffffffffffffffffffffffffffffffff"), "03000000000000000000000000000000"},
      {"02000000000000000000000000000000ffffffffffffffffffffffffffffffff",
       Hex("02000000000000000000000000000000"), "03000000000000000000000000000000"},
      {"0100000000000000000000000000000000000000000000000000000000000000",
       Hex("ffffffffffffffffffffffffffffffff f0ffffffffffffffffffffffffffffff"
           "11000000000000000000000000000000"),
       "05000000000000000000000000000000"},
      {"0100000000000000000000000000000000000000000000000000000000000000",
       Hex("ffffffffffffffffffffffffffffffff fbfefefefefefefefefefefefefefefe"
           "01010101010101010101010101010101"),
       "00000000000000000000000000000000"},
      {"0200000000000000000000000000000000000000000000000000000000000000",
       Hex("fdffffffffffffffffffffffffffffff"), "faffffffffffffffffffffffffffffff"},
      {"0100000000000000040000000000000000000000000000000000000000000000",
       Hex("e33594d7505e43b900000000000000003394d7505e4379cd0100000000000000"
           "0000000000000000000000000000000001000000000000000000000000000000"),
       "14000000000000005500000000000000"},
      {"0100000000000000040000000000000000000000000000000000000000000000",
       Hex("e33594d7505e43b900000000000000003394d7505e4379cd0100000000000000"
           "00000000000000000000000000000000"),
       "13000000000000000000000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Poly1305(HexArray<32>(c.key), c.message), HexArray<16>(c.tag)) << c.key;
    EXPECT_EQ(Poly1305With<Poly1305Limbs26>(HexArray<32>(c.key), c.message), HexArray<16>(c.tag))
        << c.key << " in 26-bit limbs";
  }
}

// The 26-bit limbs of 32-bit processors against the authenticator of this build, on seeded keys
// and messages of lengths around the block size and up to a chunk's, some of them all ones so
// that every limb carries.
TEST(Poly1305, LimbsOfBothSizesAgree) {
  std::mt19937_64 random(0x9013a5);
  for (int round = 0; round < 400; ++round) {
    std::array<std::uint8_t, 32> key;
    std::vector<std::uint8_t> message(round < 100 ? round : round * 37 % 1100);
    const bool all_ones = round % 5 == 0;
    for (auto& byte : key) byte = all_ones ? 0xff : static_cast<std::uint8_t>(random());
    for (auto& byte : message) byte = all_ones ? 0xff : static_cast<std::uint8_t>(random());
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(message.size()) +
                 " bytes");
    EXPECT_EQ(Poly1305With<Poly1305Limbs26>(key, message), Poly1305(key, message));
  }
}

#if defined(__x86_64__) || defined(__i386__)
// What the AEAD construction authenticates, taken in four blocks at a time in vectors (32-bit
// processors with AVX2), against one block at a time in limbs of both sizes: associated data and
// data of lengths from nothing to over a chunk, so that the blocks' runs meet at every lane of a
// turn, on seeded keys, some of them and their input all ones so that every limb carries.
TEST(Poly1305, AeadInputFourBlocksAtATimeAgrees) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  std::mt19937_64 random(0x4a11);
  std::vector<std::size_t> data_sizes(200);
  std::iota(data_sizes.begin(), data_sizes.end(), 0);
  for (std::size_t size = 200; size <= 1100; size += 23) data_sizes.push_back(size);
  for (std::size_t associated_size : {0, 1, 12, 15, 16, 17, 48, 85}) {
    for (std::size_t data_size : data_sizes) {
      const bool all_ones = (associated_size + data_size) % 7 == 0;
      auto next = [&] { return all_ones ? 0xff : static_cast<std::uint8_t>(random()); };
      std::array<std::uint8_t, 32> key;
      std::vector<std::uint8_t> associated(associated_size), data(data_size);
      for (auto& byte : key) byte = next();
      for (auto& byte : associated) byte = next();
      for (auto& byte : data) byte = next();
      SCOPED_TRACE(std::to_string(associated_size) + " + " + std::to_string(data_size) + " bytes" +
                   (all_ones ? ", all ones" : ""));
      const CipherTag one_at_a_time = AeadInputWith<Poly1305Limbs26>(key, associated, data);
      EXPECT_EQ(AeadInputFourWide(key, associated, data), one_at_a_time);
#ifdef __SIZEOF_INT128__
      EXPECT_EQ(AeadInputWith<Poly1305Limbs64>(key, associated, data), one_at_a_time);
#endif
    }
  }
}
#endif

struct AeadVector {
  CipherKey key = CountingKey(0x80);
  CipherNonce nonce = HexArray<12>("070000004041424344454647");
  std::vector<std::uint8_t> associated = Hex("50515253c0c1c2c3c4c5c6c7");
  std::vector<std::uint8_t> ciphertext =
      Hex("d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d6"
          "3dbea45e8ca9671282fafb69da92728b1a71de0a9e060b2905d6a5b67ecd3b36"
          "92ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
          "3ff4def08e4b7a9de576d26586cec64b6116");
  CipherTag tag = HexArray<16>("1ae10b594f09e26a7e902ecbd0600691");
};

TEST(Aead, SealMatchesVector) {
  const AeadVector v;
  for (ChaCha20Variant variant : SupportedChaCha20Variants()) {
    SCOPED_TRACE(ChaCha20VariantName(variant));
    std::vector<std::uint8_t> data = Bytes(kSunscreen);
    EXPECT_EQ(AeadSeal(v.key, v.nonce, v.associated, data, variant), v.tag);
    EXPECT_EQ(data, v.ciphertext);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The vector's tag from its one-time key (keystream block 0) in vectors, four blocks at a time.
TEST(Aead, FourBlocksAtATimeMatchesVector) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  const AeadVector v;
  std::array<std::uint8_t, 32> one_time_key{};
  ChaCha20Xor(v.key, v.nonce, 0, one_time_key);
  EXPECT_EQ(AeadInputFourWide(one_time_key, v.associated, v.ciphertext), v.tag);
}
#endif

// Any change to what the tag covers is refused, and the data stays as it came.
void ExpectEveryChangeRejected(ChaCha20Variant variant) {
  auto flip = [](auto& bytes, std::size_t at) { bytes[at] ^= 0x01; };
  struct Change {
    const char* what;
    std::function<void(AeadVector&)> apply;
  } changes[] = {
      {"ciphertext first byte", [&](AeadVector& w) { flip(w.ciphertext, 0); }},
      {"ciphertext last byte", [&](AeadVector& w) { flip(w.ciphertext, 113); }},
      {"ciphertext one byte shorter", [](AeadVector& w) { w.ciphertext.pop_back(); }},
      {"associated data", [&](AeadVector& w) { flip(w.associated, 11); }},
      {"no associated data", [](AeadVector& w) { w.associated.clear(); }},
      {"tag", [&](AeadVector& w) { flip(w.tag, 15); }},
      {"nonce", [&](AeadVector& w) { flip(w.nonce, 11); }},
      {"key", [&](AeadVector& w) { flip(w.key, 31); }},
  };
  for (const auto& change : changes) {
    AeadVector w;
    change.apply(w);
    std::vector<std::uint8_t> untouched = w.ciphertext;
    EXPECT_FALSE(AeadOpen(w.key, w.nonce, w.associated, w.ciphertext, w.tag, variant))
        << change.what;
    EXPECT_EQ(w.ciphertext, untouched) << change.what << ": data changed on rejection";
  }
}

TEST(Aead, OpenAcceptsOnlyTheUntouchedMessage) {
  for (ChaCha20Variant variant : SupportedChaCha20Variants()) {
    SCOPED_TRACE(ChaCha20VariantName(variant));
    const AeadVector v;
    std::vector<std::uint8_t> data = v.ciphertext;
    ASSERT_TRUE(AeadOpen(v.key, v.nonce, v.associated, data, v.tag, variant));
    EXPECT_EQ(data, Bytes(kSunscreen));
    ExpectEveryChangeRejected(variant);
  }
}

}  // namespace
}  // namespace olma
