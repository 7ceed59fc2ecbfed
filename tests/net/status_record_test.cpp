/*
 * Checks StatusRecord's little-endian reads: the answer code from bytes 0 and 1, and 32-bit words
 * at offsets 4, 8 and 56. It also checks StatusAnswerIsBad, which fails a reply when its first
 * argument is not positive or when a word sets a low-half bit outside that word's expected mask.
 */
#include "net/status_record.h"

#include <gtest/gtest.h>

namespace olma {
namespace {

struct Word {
  const char* name;
  std::size_t offset;
  std::uint32_t expected;  // the bits a healthy host sets
};
constexpr Word kWords[] = {
    {"IPC_Status", 4, 0x0011}, {"CheckWord8", 8, 0x0031}, {"CheckWord56", 56, 0x0371}};

// Least significant byte first: 0x80000200 is stored as 00 02 00 80.
void Put(StatusRecord& record, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    record.bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

StatusRecord Healthy() {
  StatusRecord record;
  record.bytes[0] = 4;
  for (const Word& word : kWords) Put(record, word.offset, word.expected);
  return record;
}

TEST(StatusRecord, FieldsAreLittleEndianAtTheirOffsets) {
  StatusRecord record;
  record.bytes[0] = 0x04;
  record.bytes[1] = 0x01;
  Put(record, 4, 0x80000200);
  Put(record, 8, 0x12345678);
  Put(record, 56, 0xCAFE0371);
  EXPECT_EQ(record.AnswerCode(), 0x0104);
  EXPECT_EQ(record.IpcStatus(), 0x80000200u);
  EXPECT_EQ(record.CheckWord8(), 0x12345678u);
  EXPECT_EQ(record.CheckWord56(), 0xCAFE0371u);
}

TEST(StatusAnswerIsBad, OnlyTheExpectedBitsAndSomethingReceivedPass) {
  EXPECT_FALSE(StatusAnswerIsBad(134, Healthy()));
  EXPECT_FALSE(StatusAnswerIsBad(1, Healthy()));
  EXPECT_FALSE(StatusAnswerIsBad(134, StatusRecord()));
  // Zero or a negative count is bad even with a healthy record.
  EXPECT_TRUE(StatusAnswerIsBad(0, Healthy()));
  EXPECT_TRUE(StatusAnswerIsBad(-1, Healthy()));

  for (const Word& word : kWords) {
    for (int bit = 0; bit < 32; ++bit) {
      SCOPED_TRACE(std::string(word.name) + " bit " + std::to_string(bit));
      const std::uint32_t value = word.expected | (1u << bit);
      StatusRecord record = Healthy();
      Put(record, word.offset, value);
      // Any other bit of the low half is bad; the high half is not judged.
      const bool foreign = bit < 16 && (word.expected & (1u << bit)) == 0;
      EXPECT_EQ(StatusAnswerIsBad(134, record), foreign);
    }
  }
}

}  // namespace
}  // namespace olma
