/*
 * Tests ReadPackageRecords, which turns list lines into pairs of program and language flag. Items
 * are split at commas and at line ends, trimmed, and taken two at a time. Blank lines give no
 * item, but an empty item between commas or after a trailing comma does: {"a.exe,", "1"} yields
 * ("a.exe", "") and ("1", ""). An odd last item gets an empty flag, and flag text such as "yes" is
 * kept unchecked.
 */
#include "handoff/package_list.h"

#include <gtest/gtest.h>

namespace olma {

// Lets gtest print records in failure messages instead of raw bytes.
void PrintTo(const PackageRecord& record, std::ostream* out) {
  *out << "{" << record.program << ", " << record.language_flag << "}";
}

namespace {

TEST(PackageRecords, ItemsByCommaOrLineTakenTwoAtATime) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<PackageRecord> records;
  };
  const Case cases[] = {
      {{"a.exe,1,b.exe,0"}, {{"a.exe", "1"}, {"b.exe", "0"}}},
      {{"a.exe", "1", "b.exe", "0"}, {{"a.exe", "1"}, {"b.exe", "0"}}},
      {{"a.exe,", "1"}, {{"a.exe", ""}, {"1", ""}}},
      {{"  a.exe ,\t1 ", "", "  \t", "b.exe,0"}, {{"a.exe", "1"}, {"b.exe", "0"}}},
      {{"My Tool.exe,1"}, {{"My Tool.exe", "1"}}},
      {{"\xEF\xBB\xBF"
        "a.exe,1"},
       {{"a.exe", "1"}}},
      {{"a.exe,1,b.exe"}, {{"a.exe", "1"}, {"b.exe", ""}}},
      {{"a.exe,,b.exe,1"}, {{"a.exe", ""}, {"b.exe", "1"}}},
      {{"a.exe,yes", "b.exe, 1 "}, {{"a.exe", "yes"}, {"b.exe", "1"}}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadPackageRecords(c.lines), c.records) << ::testing::PrintToString(c.lines);
  }
}

}  // namespace
}  // namespace olma
