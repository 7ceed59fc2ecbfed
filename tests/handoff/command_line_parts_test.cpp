#include "handoff/command_line_parts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace olma {
namespace {

TEST(ReadMeBatchLine, NamesTheWholePathOrNothing) {
  struct Case {
    std::string path;
    std::optional<std::string> line;
  } cases[] = {
      {"/media/OLMA/Please_Read.pdf", "/media/OLMA/Please_Read.pdf"},
      {"/media/OLMA Medium/Please_Read.pdf", "\"/media/OLMA Medium/Please_Read.pdf\""},
      {"/media/tab\there/Please_Read.pdf", "\"/media/tab\there/Please_Read.pdf\""},
      // Found by fuzzing: a quote ended the quoted path, so a shorter path ran instead, and a
      // line break let the rest of the path run as a command of its own.
      {"/media/&\"/Please_Read.pdf", std::nullopt},
      {"/media/a\"b c/Please_Read.pdf", std::nullopt},
      {"/media/OLMA\nrm x/Please_Read.pdf", std::nullopt},
      {"/media/OLMA\r/Please_Read.pdf", std::nullopt},
      {std::string("/media/a\0b/Please_Read.pdf", 26), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadMeBatchLine(c.path), c.line) << c.path;
}

// Each argument goes into a command line as a word that a Windows program reads back as it
// was.
TEST(WindowsQuotedArgument, FollowsTheWindowsRules) {
  struct Case {
    std::string argument;
    std::string word;
  } cases[] = {
      {"/VERYSILENT", "/VERYSILENT"},
      {"C:\\dir\\file", "C:\\dir\\file"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
      {"C:\\dir\\\\", "C:\\dir\\\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowsQuotedArgument(c.argument), c.word) << c.argument;
}

}  // namespace
}  // namespace olma
