/*
 * Checks SplitCommandLine against a table of lines and the words they must give under the Windows
 * splitting rules. It also checks that a line built from WindowsQuotedArgument reads back to the
 * same arguments.
 */
#include "platform/posix/split_command_line.h"

#include <gtest/gtest.h>

#include "handoff/command_line_parts.h"

namespace olma {
namespace {

// The first word follows the program-path rules and the later words follow the argument rules. For
// example, in p a\\"b c" the two backslashes before a quote give one backslash and the quote opens
// a group, so the word is a\b c. In p \\\\" the four backslashes give two, and the unclosed quote
// adds nothing.
TEST(SplitCommandLine, FollowsTheWindowsRules) {
  struct Case {
    std::string_view line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {"prog", {"prog"}},
      {"  prog \t a   b  ", {"prog", "a", "b"}},
      {R"(D:\OLMA\install.exe /l=German)", {R"(D:\OLMA\install.exe)", "/l=German"}},
      // The program path: quotes group blanks, backslashes are plain.
      {R"("C:\Program Files\x.exe" /s)", {R"(C:\Program Files\x.exe)", "/s"}},
      {R"(my" "prog x)", {"my prog", "x"}},
      {R"("C:\dir\" x)", {R"(C:\dir\)", "x"}},
      {R"(p\"q r" s)", {R"(p\q r)", "s"}},
      {R"("" x)", {"", "x"}},
      // Arguments: blanks inside quotes, empty arguments.
      {R"(p "a b" c)", {"p", "a b", "c"}},
      {R"(p "" "")", {"p", "", ""}},
      {R"(p a"b c"d)", {"p", "ab cd"}},
      {R"(p "unterminated  x)", {"p", "unterminated  x"}},
      {"p \"tab\tinside\"\tnext", {"p", "tab\tinside", "next"}},
      // Backslashes: literal unless before a quote.
      {R"(p a\\b c\)", {"p", R"(a\\b)", R"(c\)"}},
      {R"(p a\"b)", {"p", R"(a"b)"}},
      {R"(p a\\"b c")", {"p", R"(a\b c)"}},
      {R"(p a\\\"b)", {"p", R"(a\"b)"}},
      {R"(p \\\\")", {"p", R"(\\)"}},
      {R"(p "C:\dir\\")", {"p", R"(C:\dir\)"}},
      // "" inside quotes is a literal quote and the quotes go on.
      {R"(p "a""b c")", {"p", R"(a"b c)"}},
      {R"(p """")", {"p", R"(")"}},
      {R"(p "a\"b")", {"p", R"(a"b)"}},
  };
  // The input line is printed with any mismatch, so the failing case can be read off directly.
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

// What the launcher quotes for a setup program comes back word for word.
TEST(SplitCommandLine, ReadsBackWindowsQuotedArguments) {
  // Each value tests something the quoting must survive: an empty argument, blanks and tabs,
  // embedded quotes, trailing backslashes, shell metacharacters, non-ASCII text and a lone quote.
  const std::vector<std::string> arguments = {"/VERYSILENT",
                                              "",
                                              "two words",
                                              "tab\there",
                                              R"(say "hi")",
                                              R"(C:\dir\)",
                                              R"(C:\Program Files\)",
                                              R"(a\\"b)",
                                              R"(\)",
                                              R"(trailing\\)",
                                              "100%&|<>^",
                                              "ümlaut ß",
                                              R"(")"};
  // The program path and the first switch go in unquoted, as the launcher writes them; only the
  // arguments that follow are quoted.
  std::string line = "install.exe /l=German";
  for (const auto& argument : arguments) line += ' ' + WindowsQuotedArgument(argument);
  std::vector<std::string> expected = {"install.exe", "/l=German"};
  // The words expected back are the two plain words followed by every argument, unchanged.
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(SplitCommandLine(line), expected) << line;
}

}  // namespace
}  // namespace olma
