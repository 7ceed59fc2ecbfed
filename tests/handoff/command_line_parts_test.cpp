#include "handoff/command_line_parts.h"

#include <gtest/gtest.h>

namespace olma {
namespace {

// The Windows rules: quotes where a blank, a tab or a quote would split or end the word,
// backslashes doubled only before a quote or the closing quote.
TEST(CommandLineParts, QuotesArgumentsByTheWindowsRules) {
  const struct {
    std::string_view argument;
    std::string_view quoted;
  } cases[] = {
      {"/VERYSILENT", "/VERYSILENT"},
      {R"(C:\dir\file)", R"(C:\dir\file)"},
      {"", R"("")"},
      {"two words", R"("two words")"},
      {"tab\there", "\"tab\there\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\Program Files\)", R"("C:\Program Files\\")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {"100%&|", "100%&|"},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowsQuotedArgument(c.argument), c.quoted) << c.argument;
}

}  // namespace
}  // namespace olma
