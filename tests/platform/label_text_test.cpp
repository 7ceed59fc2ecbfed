/*
 * Checks LabelLines, which replaces each backslash-n pair in a caption with the given line break
 * and keeps every other backslash.
 */
#include "platform/common/label_text.h"

#include <gtest/gtest.h>

namespace olma {
namespace {

TEST(LabelLines, EachBackslashNPairBecomesTheLineBreak) {
  struct Case {
    std::string caption;
    std::string shown;
  };
  const Case cases[] = {
      {"Results for:10.0.0.5\\nIPC_Status=0x200  \\nIPCType=SC13 (100MB Speed) \\nUplinkSpeed: 100 "
       "MB",
       "Results for:10.0.0.5|IPC_Status=0x200  |IPCType=SC13 (100MB Speed) |UplinkSpeed: 100 MB"},
      {"No status requested\\n", "No status requested|"},
      {"\\\\n", "\\|"},              // the pair after a lone backslash
      {"C:\\OLMA\\", "C:\\OLMA\\"},  // other backslashes stay
      {"a\\", "a\\"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LabelLines(c.caption, "|"), c.shown) << c.caption;
  // The break may be longer than one character.
  EXPECT_EQ(LabelLines("a\\nb", "\r\n"), "a\r\nb");
}

}  // namespace
}  // namespace olma
