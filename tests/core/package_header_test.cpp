/*
 * Checks the fixed 85-byte package header: identifier in bytes 0–9, product in 10–59, version in
 * 60–79, one reserved byte at 80, and a signed little-endian payload length in 81–84. Tests write
 * headers with WritePackageHeader or build raw bytes by hand, then read them back with
 * ReadPackageHeader. They pass the read header with a file length to PackageIsValid. The reader
 * cuts each text at its first NUL and trims blanks at both ends, and the writer refuses any text
 * that would not come back unchanged.
 */
#include "core/package_header.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace olma {
namespace {

// Places the identifier text at offset 0 whatever its length, so a text longer than 10 bytes runs
// on into the product field. The length is written least significant byte first through its
// unsigned form, so -1 becomes ff ff ff ff.
HeaderBytes RawHeader(std::string_view identifier_field, std::int32_t payload_length) {
  HeaderBytes bytes{};
  std::copy(identifier_field.begin(), identifier_field.end(), bytes.begin());
  const auto length = static_cast<std::uint32_t>(payload_length);
  for (int i = 0; i < 4; ++i) bytes[81 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  return bytes;
}

TEST(PackageHeader, WrittenByteForByte) {
  PackageHeader header;
  header.identifier = "OLInst1.0";
  header.product = "OLMA";
  header.version = "5.0.4435";
  header.reserved = 0x5a;
  header.payload_length = 0x01020304;
  const auto bytes = WritePackageHeader(header);
  ASSERT_TRUE(bytes);

  HeaderBytes expected{};  // every byte not set below is a NUL
  const std::string_view identifier = "OLInst1.0", product = "OLMA", version = "5.0.4435";
  std::copy(identifier.begin(), identifier.end(), expected.begin() + 0);
  std::copy(product.begin(), product.end(), expected.begin() + 10);
  std::copy(version.begin(), version.end(), expected.begin() + 60);
  expected[80] = 0x5a;
  // 0x01020304 is stored least significant byte first: 04 at offset 81 up to 01 at 84.
  expected[81] = 0x04;
  expected[82] = 0x03;
  expected[83] = 0x02;
  expected[84] = 0x01;
  EXPECT_EQ(*bytes, expected);
}

TEST(PackageHeader, ReadCutsAtNulAndTrimsBlanks) {
  HeaderBytes bytes{};
  const std::string_view fields = "  OLInst1.0";  // spills one byte into the product field
  std::copy(fields.begin(), fields.end(), bytes.begin());
  // The product field reads '0 Product ' up to the NUL. Trimming drops the outer blanks but keeps
  // the inner one, and the bytes after the NUL are never seen.
  const std::string_view product = " Product \0hidden";
  std::copy(product.begin(), product.end(), bytes.begin() + 11);
  // A version that fills its field has no NUL and runs to the field's end, not beyond.
  std::fill(bytes.begin() + 60, bytes.begin() + 80, 'v');
  bytes[80] = 'r';
  bytes[81] = 0xff;
  bytes[82] = 0xff;
  bytes[83] = 0xff;
  bytes[84] = 0xff;

  const PackageHeader header = ReadPackageHeader(bytes);
  // The two leading blanks are trimmed and the tenth character '0' lies in the product field, so
  // only 'OLInst1.' is left.
  EXPECT_EQ(header.identifier, "OLInst1.");
  EXPECT_EQ(header.product, "0 Product");
  EXPECT_EQ(header.version, std::string(20, 'v'));
  EXPECT_EQ(header.reserved, 'r');
  // Four bytes of ff give the signed value -1, not 4294967295.
  EXPECT_EQ(header.payload_length, -1);
}

TEST(PackageHeader, PayloadLengthIsSignedLittleEndian) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // Covers both ends of the signed range: kMin is stored as 00 00 00 80 and -1 as ff ff ff ff.
  for (std::int32_t length : {0, 1, 0x00010203, kMax, -1, kMin}) {
    const HeaderBytes bytes = RawHeader("OLInst1.0", length);
    EXPECT_EQ(ReadPackageHeader(bytes).payload_length, length);
  }
}

TEST(PackageHeader, FullFieldsSurviveWriteAndRead) {
  PackageHeader header;
  // Each text fills its field exactly, so no NUL follows it, and it must still read back whole.
  header.identifier = "OLInst1.0x";
  header.product = std::string(50, 'p');
  header.version = std::string(20, 'v');
  header.payload_length = 12345;
  const auto bytes = WritePackageHeader(header);
  ASSERT_TRUE(bytes);
  const PackageHeader back = ReadPackageHeader(*bytes);
  EXPECT_EQ(back.identifier, header.identifier);
  EXPECT_EQ(back.product, header.product);
  EXPECT_EQ(back.version, header.version);
  EXPECT_EQ(back.payload_length, 12345);
}

TEST(PackageHeader, WriterRefusesTextsThatWouldNotReadBack) {
  struct Case {
    const char* what;
    std::string identifier, product, version;
  } cases[] = {
      {"identifier of 11", "OLInst1.0xy", "OLMA", "5.0"},
      {"product of 51", "OLInst1.0", std::string(51, 'p'), "5.0"},
      {"version of 21", "OLInst1.0", "OLMA", std::string(21, 'v')},
      {"NUL in the product", "OLInst1.0", std::string("OL\0MA", 5), "5.0"},
  };
  // Each case would be clipped or cut on reading: a text one byte longer than its field of 10, 50
  // or 20 bytes, or a product whose NUL would end it after 'OL'.
  for (const auto& c : cases) {
    PackageHeader header;
    header.identifier = c.identifier;
    header.product = c.product;
    header.version = c.version;
    EXPECT_EQ(WritePackageHeader(header), std::nullopt) << c.what;
  }
}

// PackageIsValid accepts only the identifier 'OLInst1.0' as read, where a trailing NUL or blank
// trims away but other letters or letter case do not. It also needs a positive payload length and
// a file length of exactly 85 plus that length; cases with length 0 or -1 show that a balancing
// sum alone is not enough.
TEST(PackageHeader, LauncherRule) {
  constexpr std::int64_t kPayload = 2049;
  struct Case {
    const char* what;
    std::string_view identifier_field;
    std::int32_t payload_length;
    // Held in 64 bits so that 85 + 0x7fffffff, beyond the int32 range, can be stated without
    // overflow.
    std::int64_t file_length;
    bool valid;
  } cases[] = {
      {"exactly header and payload", "OLInst1.0", kPayload, 85 + kPayload, true},
      {"one byte more", "OLInst1.0", kPayload, 86 + kPayload, false},
      {"one byte less", "OLInst1.0", kPayload, 84 + kPayload, false},
      {"identifier then NUL", std::string_view("OLInst1.0\0", 10), kPayload, 85 + kPayload, true},
      {"identifier then blank", "OLInst1.0 ", kPayload, 85 + kPayload, true},
      {"wrong identifier", "OLInst1.1", kPayload, 85 + kPayload, false},
      {"identifier in lower case", "olinst1.0", kPayload, 85 + kPayload, false},
      {"identifier with a tail", "OLInst1.0x", kPayload, 85 + kPayload, false},
      {"one payload byte", "OLInst1.0", 1, 86, true},
      {"payload 0 in a file of 85", "OLInst1.0", 0, 85, false},
      {"negative length that balances", "OLInst1.0", -1, 84, false},
      {"largest length", "OLInst1.0", 0x7fffffff, 85 + std::int64_t{0x7fffffff}, true},
  };
  for (const auto& c : cases) {
    const HeaderBytes bytes = RawHeader(c.identifier_field, c.payload_length);
    EXPECT_EQ(PackageIsValid(c.file_length, ReadPackageHeader(bytes)), c.valid) << c.what;
  }
}

// A file of 85 bytes or fewer is never read: the header stays as it was never filled.
TEST(PackageHeader, UnreadHeaderIsNeverValid) {
  // 85 and 86 are the lengths at which an empty or one-byte payload would balance, yet the unread
  // header stays invalid.
  for (std::int64_t length : {0, 1, 84, 85, 86}) {
    EXPECT_FALSE(PackageIsValid(length, PackageHeader{})) << length;
  }
}

}  // namespace
}  // namespace olma
