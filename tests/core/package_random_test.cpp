// Seeded random inputs for the header reader and Decipher: bounded, and the same on every run.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/package_cipher.h"
#include "core/package_header.h"

namespace olma {
namespace {

// A fixed seed, so each test replays the same sequence of draws on every run.
constexpr std::uint64_t kSeed = 0x0d1a7a5eed;

// Takes the low 8 bits of one 64-bit draw per byte. The engine is shared, so every call shifts all
// later values drawn from it.
std::vector<std::uint8_t> RandomBytes(std::mt19937_64& random, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(PackageRandom, HeadersReadBackTheSameAndPassOnlyWithTheirPayload) {
  std::mt19937_64 random(kSeed);
  for (int round = 0; round < 5000; ++round) {
    HeaderBytes bytes;
    const auto noise = RandomBytes(random, kHeaderSize);
    std::copy(noise.begin(), noise.end(), bytes.begin());
    // Mostly printable texts with blanks and NULs, sometimes the real identifier.
    for (std::size_t i = 0; i < kReservedOffset; ++i) {
      // Of the eight values of byte % 8, 0 gives a NUL and 1 a blank; 2 to 7 give a character from
      // '!' (33) up to 122, taken from byte % 90.
      const int pick = bytes[i] % 8;
      if (pick == 0) bytes[i] = 0;
      if (pick == 1) bytes[i] = ' ';
      if (pick >= 2) bytes[i] = static_cast<std::uint8_t>('!' + bytes[i] % 90);
    }
    // Every third round gets the identifier in bytes 0–8 while byte 9 stays random, so it reads
    // back as the exact identifier only when that byte became a NUL or a blank.
    if (round % 3 == 0) {
      const std::string_view identifier = "OLInst1.0";
      std::copy(identifier.begin(), identifier.end(), bytes.begin());
    }
    const PackageHeader header = ReadPackageHeader(bytes);

    // Whatever the reader returns from any bytes must be accepted by the writer and read back
    // equal.
    const auto written = WritePackageHeader(header);
    ASSERT_TRUE(written) << "round " << round;
    const PackageHeader again = ReadPackageHeader(*written);
    EXPECT_EQ(again.identifier, header.identifier);
    EXPECT_EQ(again.product, header.product);
    EXPECT_EQ(again.version, header.version);
    EXPECT_EQ(again.payload_length, header.payload_length);

    // Computed in 64 bits because the random length may be anywhere in the int32 range, negative
    // included. The three file lengths bracket the single one that can pass.
    const std::int64_t exact = std::int64_t{kHeaderSize} + header.payload_length;
    for (std::int64_t file_length : {exact - 1, exact, exact + 1}) {
      const bool expected = file_length == exact && header.payload_length > 0 &&
                            header.identifier == kPackageIdentifier;
      EXPECT_EQ(PackageIsValid(file_length, header), expected)
          << "round " << round << " length " << file_length;
    }
  }
}

TEST(PackageRandom, EveryChangedChunkIsRejected) {
  std::mt19937_64 random(kSeed);
  const CipherKey key = PackagingKey();
  std::vector<std::uint8_t> out(kChunkSize);
  for (int round = 0; round < 3000; ++round) {
    // Plain sizes run from 1 to kChunkPlainSize, so an empty plain text is never enciphered here.
    const std::size_t plain_size = 1 + random() % kChunkPlainSize;
    const auto plain = RandomBytes(random, plain_size);
    PackageSalt salt;
    const auto salt_bytes = RandomBytes(random, salt.size());
    std::copy(salt_bytes.begin(), salt_bytes.end(), salt.begin());
    HeaderBytes header;
    const auto header_bytes = RandomBytes(random, header.size());
    std::copy(header_bytes.begin(), header_bytes.end(), header.begin());
    std::vector<std::uint8_t> chunk(kChunkSize);
    const CipherNonce nonce =
        ChunkNonce(salt, static_cast<std::uint32_t>(random()), random() % 2 == 0);
    // Encipher returns how many bytes it wrote. The chunk is shrunk to that, and it must be
    // exactly kChunkOverhead longer than the plain text.
    chunk.resize(Encipher(plain, key, nonce, header, chunk));
    ASSERT_EQ(chunk.size(), plain_size + kChunkOverhead);

    // Decipher is given no nonce, yet the round trip must succeed from the chunk, the key and the
    // header alone.
    ASSERT_EQ(Decipher(chunk, key, header, out), plain_size) << "round " << round;
    ASSERT_TRUE(std::equal(plain.begin(), plain.end(), out.begin())) << "round " << round;

    auto changed = chunk;
    // One of four changes, picked at random; each leaves bytes that differ from the enciphered
    // chunk.
    switch (random() % 4) {
      case 0:  // one bit
        changed[random() % changed.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        break;
      case 1:  // cut anywhere
        // random() % size lies in 0..size-1, so the cut always drops at least the last byte.
        changed.resize(random() % changed.size());
        break;
      case 2: {  // a run of noise
        const std::size_t from = random() % changed.size();
        // to lies in from+1..size, so the run is never empty and never passes the end. XOR with
        // 1..255 changes every byte in it.
        const std::size_t to = from + 1 + random() % (changed.size() - from);
        for (std::size_t i = from; i < to; ++i)
          changed[i] ^= static_cast<std::uint8_t>(1 + random() % 255);
        break;
      }
      default:  // bytes appended
        // Appends 1 to 40 random bytes.
        for (std::size_t i = 1 + random() % 40; i > 0; --i)
          changed.push_back(static_cast<std::uint8_t>(random()));
        break;
    }
    EXPECT_EQ(Decipher(changed, key, header, out), std::nullopt) << "round " << round;
    // The whole chunk under a header with one bit changed.
    HeaderBytes other = header;
    other[random() % other.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
    // The header bytes enter the check, so a single flipped header bit must make an unchanged
    // chunk fail.
    EXPECT_EQ(Decipher(chunk, key, other, out), std::nullopt) << "round " << round;
  }
}

TEST(PackageRandom, NoiseIsNeverAChunk) {
  std::mt19937_64 random(kSeed);
  std::vector<std::uint8_t> out(kChunkSize);
  for (int round = 0; round < 3000; ++round) {
    // Sizes run from 0 to kChunkSize + 63, covering empty input, lengths below and within a
    // chunk's size, and lengths past it.
    const auto noise = RandomBytes(random, random() % (kChunkSize + 64));
    EXPECT_EQ(Decipher(noise, PackagingKey(), HeaderBytes{}, out), std::nullopt)
        << "round " << round;
  }
}

}  // namespace
}  // namespace olma
