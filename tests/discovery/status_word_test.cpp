/*
 * Checks ReadStatusWord on a table of status words. The type number comes from bits 9 to 11 alone,
 * so 0xFFFFF3FF gives 1 because the nibble 3 at bits 8 to 11 sets bit 9 only. Type numbers 0 to 2
 * map to IPC types 1 to 3 with a type line, and higher ones give none. The uplink reads 10 MB only
 * when the whole word is zero, so 0x001 gives 100 MB.
 */
#include "discovery/status_word.h"

#include <gtest/gtest.h>

namespace olma {
namespace {

TEST(ReadStatusWord, TypeFromBitsNineToElevenUplinkFromTheWholeWord) {
  struct Case {
    std::uint32_t status;
    int type_number;
    std::optional<int> ipc_type;
    std::string type_line;
    std::string uplink_line;
  } cases[] = {
      {0x000, 0, 1, "IPCType=SC12 (10MB Speed) ", "UplinkSpeed: 10 MB"},
      {0x200, 1, 2, "IPCType=SC13 (100MB Speed) ", "UplinkSpeed: 100 MB"},
      {0x400, 2, 3, "IPCType=W5100 (100MB Speed) ", "UplinkSpeed: 100 MB"},
      {0x001, 0, 1, "IPCType=SC12 (10MB Speed) ", "UplinkSpeed: 100 MB"},
      {0x600, 3, std::nullopt, "", "UplinkSpeed: 100 MB"},
      {0x800, 4, std::nullopt, "", "UplinkSpeed: 100 MB"},
      {0xE00, 7, std::nullopt, "", "UplinkSpeed: 100 MB"},
      {0x80000000, 0, 1, "IPCType=SC12 (10MB Speed) ", "UplinkSpeed: 100 MB"},
      {0xFFFFF3FF, 1, 2, "IPCType=SC13 (100MB Speed) ", "UplinkSpeed: 100 MB"},
  };
  for (const Case& c : cases) {
    // Prints the status word with any failure, so the failing row of the table can be told apart.
    SCOPED_TRACE(c.status);
    const StatusReading reading = ReadStatusWord(c.status);
    EXPECT_EQ(reading.type_number, c.type_number);
    EXPECT_EQ(reading.ipc_type, c.ipc_type);
    EXPECT_EQ(reading.type_line, c.type_line);
    EXPECT_EQ(reading.uplink_line, c.uplink_line);
  }
}

}  // namespace
}  // namespace olma
