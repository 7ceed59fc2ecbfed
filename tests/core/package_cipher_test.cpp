/*
 * Checks the package cipher that seals the setup program chunk by chunk. It uses a fixed packaging
 * key, a nonce per chunk built from an 8-byte salt and the chunk index, and a tag that also covers
 * the package header. Sealed builds one chunk with a known salt and SomeHeader; the tests feed it
 * back through Decipher, damage it, or size the buffers to the limit. The last test checks the
 * arithmetic that maps a program size to a payload length and back.
 */
#include "core/package_cipher.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/hex.h"

namespace olma {
namespace {

using test::HexArray;

// i * 7 + 3 cut to a byte gives varied but repeatable program bytes.
std::vector<std::uint8_t> Program(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// A header with some bytes in every field.
HeaderBytes SomeHeader() {
  HeaderBytes header;
  for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<std::uint8_t>(i * 5 + 1);
  return header;
}

std::vector<std::uint8_t> Sealed(const std::vector<std::uint8_t>& plain, std::uint32_t index = 0,
                                 const HeaderBytes& header = SomeHeader()) {
  const PackageSalt salt = {1, 2, 3, 4, 5, 6, 7, 8};
  // A full-size buffer; Encipher returns the bytes it wrote, which the resize keeps.
  std::vector<std::uint8_t> chunk(kChunkSize);
  const std::size_t size =
      Encipher(plain, PackagingKey(), ChunkNonce(salt, index, false), header, chunk);
  chunk.resize(size);
  return chunk;
}

// Packages already on media depend on this key: it must never change.
TEST(PackageCipher, PackagingKeyIsFixed) {
  // Compared byte for byte with a fixed constant, so any change to PackagingKey fails here.
  EXPECT_EQ(PackagingKey(),
            HexArray<32>("2967200f4fabc3698ff585e8a99a1d9ef6980943da02243082f5dbc5dee101f0"));
}

TEST(PackageCipher, ChunkNonceIsSaltThenLittleEndianIndexWithTheLastMarked) {
  const PackageSalt salt = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7};
  // Index 0x04030201 is stored least significant byte first as 01 02 03 04; the last-chunk flag
  // sets the top bit of the final byte, so 0x04 becomes 0x84 and 0x00 becomes 0x80.
  EXPECT_EQ(ChunkNonce(salt, 0x04030201, false), HexArray<12>("a0a1a2a3a4a5a6a7 01020304"));
  EXPECT_EQ(ChunkNonce(salt, 0, false), HexArray<12>("a0a1a2a3a4a5a6a7 00000000"));
  EXPECT_EQ(ChunkNonce(salt, 0, true), HexArray<12>("a0a1a2a3a4a5a6a7 00000080"));
  EXPECT_EQ(ChunkNonce(salt, 0x04030201, true), HexArray<12>("a0a1a2a3a4a5a6a7 01020384"));
}

TEST(PackageCipher, ChunksOfEverySizeComeBack) {
  // Sizes from one byte up to 996, the most a chunk holds, as the payload table below shows.
  for (std::size_t size : {1, 2, 63, 64, 65, 500, 511, 512, 513, 995, 996}) {
    const auto plain = Program(size);
    const auto chunk = Sealed(plain, 9);
    // A chunk is always its plain bytes plus kChunkOverhead.
    ASSERT_EQ(chunk.size(), size + kChunkOverhead);
    const CipherNonce nonce = ChunkNonce({1, 2, 3, 4, 5, 6, 7, 8}, 9, false);
    // The nonce is kept in clear at the chunk's start, so Decipher reads it from there and is
    // given no index.
    EXPECT_TRUE(std::equal(nonce.begin(), nonce.end(), chunk.begin())) << size;

    std::vector<std::uint8_t> out(kChunkPlainSize);
    const auto got = Decipher(chunk, PackagingKey(), SomeHeader(), out);
    ASSERT_EQ(got, size);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin())) << size;
  }
}

TEST(PackageCipher, EncipherRefusesWhatDoesNotFitAChunk) {
  std::vector<std::uint8_t> chunk(kChunkSize);
  const CipherNonce nonce{};
  const HeaderBytes header{};
  // An empty plain text is refused as well, so every chunk carries at least one program byte.
  EXPECT_EQ(Encipher({}, PackagingKey(), nonce, header, chunk), 0u);
  EXPECT_EQ(Encipher(Program(kChunkPlainSize + 1), PackagingKey(), nonce, header, chunk), 0u);
  // One byte short of what a sealed 100-byte chunk needs.
  std::vector<std::uint8_t> small(100 + kChunkOverhead - 1);
  EXPECT_EQ(Encipher(Program(100), PackagingKey(), nonce, header, small), 0u);
}

TEST(PackageCipher, DecipherReportsDamage) {
  const auto good = Sealed(Program(kChunkPlainSize));
  const CipherKey key = PackagingKey();
  std::vector<std::uint8_t> out(kChunkPlainSize);

  // One flipped bit anywhere: nonce, enciphered bytes or tag.
  for (std::size_t at : {0, 11, 12, 13, 500, 1007, 1008, 1023}) {
    auto chunk = good;
    // With 996 plain bytes the chunk is 1024 long: bytes 0 to 11 are the nonce, 12 to 1007 the
    // enciphered bytes and 1008 to 1023 the tag.
    chunk[at] ^= 0x10;
    EXPECT_EQ(Decipher(chunk, key, SomeHeader(), out), std::nullopt) << "flipped byte " << at;
  }
  // The chunk belongs to its header: one flipped bit in any header byte fails the tag.
  for (std::size_t at = 0; at < kHeaderSize; ++at) {
    HeaderBytes header = SomeHeader();
    header[at] ^= 0x01;
    EXPECT_EQ(Decipher(good, key, header, out), std::nullopt) << "flipped header byte " << at;
  }

  // Wrong lengths and a foreign key; 28 bytes are a nonce and a tag with no enciphered byte.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> chunk;
  } cases[] = {
      {"empty", {}},
      {"nonce and tag only", std::vector<std::uint8_t>(good.begin(), good.begin() + 28)},
      {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"one byte too long",
       [&] {
         auto chunk = good;
         chunk.push_back(0);
         return chunk;
       }()},
      {"from another package",
       [] {
         std::vector<std::uint8_t> chunk(kChunkSize);
         // A key one bit away from the packaging key; its chunk must not open under the packaging
         // key.
         CipherKey other = PackagingKey();
         other[0] ^= 1;
         chunk.resize(
             Encipher(Program(kChunkPlainSize), other, CipherNonce{}, SomeHeader(), chunk));
         return chunk;
       }()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decipher(c.chunk, key, SomeHeader(), out), std::nullopt) << c.what;
  }
}

TEST(PackageCipher, DecipherNeedsRoomForThePlainBytes) {
  const auto chunk = Sealed(Program(300));
  // Room for exactly 300 plain bytes suffices; 299 makes Decipher return nullopt.
  std::vector<std::uint8_t> tight(300);
  EXPECT_EQ(Decipher(chunk, PackagingKey(), SomeHeader(), tight), 300u);
  std::vector<std::uint8_t> short_by_one(299);
  EXPECT_EQ(Decipher(chunk, PackagingKey(), SomeHeader(), short_by_one), std::nullopt);
}

TEST(PackageCipher, PayloadAndProgramSizes) {
  // Each full chunk holds 996 program bytes in 1024, and a last chunk of r bytes takes r + 28: 997
  // bytes give 1024 + 29; 2,000,000,000 bytes need 2,008,033 chunks, each adding 28.
  struct Case {
    std::int64_t program;
    std::int64_t payload;
  } cases[] = {
      {0, 0},
      {1, 29},
      {995, 1023},
      {996, 1024},
      {997, 1024 + 29},
      {1992, 2048},
      {1993, 2048 + 29},
      {2 * 996 + 996, 3072},
      {2'000'000'000, 2'000'000'000 + 28 * 2'008'033},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PayloadLength(c.program), c.payload) << c.program;
    EXPECT_EQ(ProgramSize(c.payload), c.program) << c.payload;
  }
  // A last chunk with no room for a program byte is damage, as is a negative length.
  for (std::int64_t payload : {1, 28, 1024 + 1, 1024 + 28, 2049, -1, -1024}) {
    // A last chunk of 1 to 28 bytes holds no program byte: 1024 + 1 leaves a 1-byte chunk after a
    // full one.
    EXPECT_EQ(ProgramSize(payload), std::nullopt) << payload;
  }
}

}  // namespace
}  // namespace olma
