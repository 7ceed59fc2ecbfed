/*
 * Checks two log-file helpers against fixed text: the ISO 8601 stamp of a local time, and the
 * heading built from command-line words and a computer name.
 */
#include "app/log_file.h"

#include <gtest/gtest.h>

namespace olma {
namespace {

TEST(LogFile, StampsTimesInIso8601WithMilliseconds) {
  // Seventh field: milliseconds, padded to three digits (7 gives .007); eighth: UTC offset in
  // minutes (-570 gives -09:30).
  const struct {
    LocalTime time;
    const char* text;
  } cases[] = {
      {{2026, 12, 13, 4, 16, 50, 123, 60}, "2026-12-13T04:16:50.123+01:00"},
      {{2027, 1, 2, 23, 5, 9, 7, 0}, "2027-01-02T23:05:09.007+00:00"},
      {{2026, 7, 1, 0, 0, 0, 999, -570}, "2026-07-01T00:00:00.999-09:30"},
      {{2026, 3, 29, 2, 59, 59, 0, 345}, "2026-03-29T02:59:59.000+05:45"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoLocalTime(c.time), c.text);
}

// Only words holding a space or a quote are quoted, and an inner quote is escaped.
TEST(LogFile, HeadingNamesRevisionCommandLineAndComputer) {
  EXPECT_EQ(LogHeading({"D:\\olma-setup.exe", "/quiet", "/log=C:\\Temp\\a b.log", "--", "x\"y"},
                       "PC-LAB-07"),
            "olma-setup revision 4435, command line: D:\\olma-setup.exe /quiet "
            "\"/log=C:\\Temp\\a b.log\" -- \"x\\\"y\", computer: PC-LAB-07");
}

}  // namespace
}  // namespace olma
