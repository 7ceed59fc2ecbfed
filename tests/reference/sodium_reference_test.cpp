/*
 * Checks olma's ChaCha20, Poly1305, ChaCha20-Poly1305 and SHA-256 code, and the package chunk
 * layout, against libsodium on random inputs. A fixed seed makes every failing round reproducible.
 * Each supported ChaCha20 variant is run on the same input, and sealing and opening are checked in
 * both directions.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <random>
#include <vector>

#include "core/chacha20_poly1305.h"
#include "core/package_cipher.h"
#include "core/sha256.h"

namespace olma {
namespace {

class SodiumReference : public ::testing::Test {
 protected:
  // sodium_init returns 0, or 1 when libsodium is already set up; only a negative value is a
  // failure.
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }

  std::vector<std::uint8_t> Random(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // Only the low eight bits of each 64-bit draw are kept.
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random_());
    return bytes;
  }
  template <std::size_t N>
  std::array<std::uint8_t, N> RandomArray() {
    std::array<std::uint8_t, N> bytes;
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random_());
    return bytes;
  }
  // A bound of 0 is never passed, since the modulo would divide by zero.
  std::size_t Below(std::size_t bound) { return random_() % bound; }

 private:
  std::mt19937_64 random_{20240611};
};

// A chunk as libsodium makes it: nonce | ciphertext | tag, the header as associated data.
std::vector<std::uint8_t> SodiumChunk(const std::vector<std::uint8_t>& plain, const CipherKey& key,
                                      const CipherNonce& nonce, const HeaderBytes& header) {
  // The nonce is copied first and the vector is then grown behind it. The ciphertext is written
  // right after the nonce and the tag right after the ciphertext, giving a chunk of
  // kChunkNonceSize + plain size + kChunkTagSize bytes.
  std::vector<std::uint8_t> chunk(nonce.begin(), nonce.end());
  chunk.resize(kChunkNonceSize + plain.size() + kChunkTagSize);
  unsigned long long tag_size = 0;
  crypto_aead_chacha20poly1305_ietf_encrypt_detached(
      chunk.data() + kChunkNonceSize, chunk.data() + kChunkNonceSize + plain.size(), &tag_size,
      plain.data(), plain.size(), header.data(), header.size(), nullptr, nonce.data(), key.data());
  return chunk;
}

TEST_F(SodiumReference, ChunksMatchBothWays) {
  for (int round = 0; round < 2000; ++round) {
    // Every third chunk full; the others of any size.
    const std::size_t size = round % 3 == 0 ? kChunkPlainSize : 1 + Below(kChunkPlainSize);
    const auto plain = Random(size);
    // Even rounds use the fixed packaging key and odd rounds a random key.
    const CipherKey key = round % 2 == 0 ? PackagingKey() : RandomArray<32>();
    const CipherNonce nonce = RandomArray<12>();
    const HeaderBytes header = RandomArray<kHeaderSize>();
    const auto expected = SodiumChunk(plain, key, nonce, header);

    std::vector<std::uint8_t> chunk(kChunkSize);
    // The buffer starts at the largest chunk size and is cut to the length Encipher returns.
    chunk.resize(Encipher(plain, key, nonce, header, chunk));
    ASSERT_EQ(chunk, expected) << size << " bytes, round " << round;

    std::vector<std::uint8_t> back(kChunkPlainSize);
    // Deciphering libsodium's chunk must give back the plaintext's length as well as its bytes.
    ASSERT_EQ(Decipher(expected, key, header, back), size);
    back.resize(size);
    ASSERT_EQ(back, plain) << size << " bytes, round " << round;
  }
}

TEST_F(SodiumReference, AeadWithAssociatedData) {
  for (int round = 0; round < 500; ++round) {
    // Below can return 0, so an empty plaintext and empty associated data are both covered.
    const auto plain = Random(Below(3000));
    const auto associated = Random(Below(70));
    const CipherKey key = RandomArray<32>();
    const CipherNonce nonce = RandomArray<12>();

    std::vector<std::uint8_t> expected(plain.size());
    std::array<std::uint8_t, 16> expected_tag;
    unsigned long long tag_size = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt_detached(
        expected.data(), expected_tag.data(), &tag_size, plain.data(), plain.size(),
        associated.data(), associated.size(), nullptr, nonce.data(), key.data());

    for (ChaCha20Variant variant : SupportedChaCha20Variants()) {
      SCOPED_TRACE(ChaCha20VariantName(variant));
      auto data = plain;
      // Sealing works in place: data becomes the ciphertext and the tag comes back as the result.
      // Opening must then restore the plaintext.
      ASSERT_EQ(AeadSeal(key, nonce, associated, data, variant), expected_tag) << "round " << round;
      ASSERT_EQ(data, expected) << "round " << round;
      ASSERT_TRUE(AeadOpen(key, nonce, associated, data, expected_tag, variant))
          << "round " << round;
      ASSERT_EQ(data, plain) << "round " << round;
    }
  }
}

TEST_F(SodiumReference, ChaCha20Keystream) {
  for (int round = 0; round < 500; ++round) {
    const auto plain = Random(1 + Below(5000));  // libsodium takes no empty output here
    const CipherKey key = RandomArray<32>();
    const CipherNonce nonce = RandomArray<12>();
    // The counter is the starting block, so up to 999 blocks of keystream are skipped before the
    // XOR.
    const auto counter = static_cast<std::uint32_t>(Below(1000));

    std::vector<std::uint8_t> expected(plain.size());
    crypto_stream_chacha20_ietf_xor_ic(expected.data(), plain.data(), plain.size(), nonce.data(),
                                       counter, key.data());
    for (ChaCha20Variant variant : SupportedChaCha20Variants()) {
      auto data = plain;
      ChaCha20Xor(key, nonce, counter, data, variant);
      ASSERT_EQ(data, expected) << ChaCha20VariantName(variant) << ", " << plain.size()
                                << " bytes from block " << counter;
    }
  }
}

TEST_F(SodiumReference, Poly1305) {
  for (int round = 0; round < 2000; ++round) {
    // Every fourth round all bits set in key and message, to drive the limbs to their edges.
    const bool saturated = round % 4 == 0;
    std::vector<std::uint8_t> message = Random(Below(1100));
    std::array<std::uint8_t, 32> key = RandomArray<32>();
    if (saturated) {
      std::fill(message.begin(), message.end(), 0xff);
      // Only the first half of the key is saturated; the second half stays random.
      std::fill(key.begin(), key.begin() + 16, 0xff);
    }
    std::array<std::uint8_t, 16> expected;
    crypto_onetimeauth_poly1305(expected.data(), message.data(), message.size(), key.data());
    ASSERT_EQ(olma::Poly1305(key, message), expected) << message.size() << " bytes";
  }
}

TEST_F(SodiumReference, Sha256) {
  // The sizes 55 to 65 straddle SHA-256's padding edge: 55 bytes still fit the 8-byte length into
  // one 64-byte block, while 56 bytes need a second block.
  std::vector<std::size_t> sizes = {0, 1, 55, 56, 63, 64, 65, 1000, 100000};
  for (int round = 0; round < 500; ++round) sizes.push_back(Below(5000));
  for (std::size_t size : sizes) {
    const auto data = Random(size);
    Sha256Digest expected;
    crypto_hash_sha256(expected.data(), data.data(), data.size());
    ASSERT_EQ(olma::Sha256(data), expected) << size << " bytes";
  }
}

TEST_F(SodiumReference, PackagingKeyIsTheDigestOfItsText) {
  Sha256Digest expected;
  crypto_hash_sha256(expected.data(),
                     reinterpret_cast<const unsigned char*>(kPackagingKeyText.data()),
                     kPackagingKeyText.size());
  // The packaging key must equal libsodium's SHA-256 of kPackagingKeyText.
  EXPECT_EQ(PackagingKey(), expected);
}

}  // namespace
}  // namespace olma
