// The input is a list of words, separated by NUL bytes: a program path and its arguments.
// Joined into one command line as the launcher writes it, the line splits back into the
// same words by the rules a Windows program reads its command line with.
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "handoff/command_line_parts.h"
#include "platform/posix/split_command_line.h"

namespace olma {
namespace {

using fuzz::Require;

std::vector<std::string> Words(const std::string& input) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (true) {
    const auto end = input.find('\0', start);
    words.push_back(input.substr(start, end - start));
    if (end == std::string::npos) return words;
    start = end + 1;
  }
}

void Check(const std::string& input) {
  const std::vector<std::string> words = Words(input);
  // A program path is never empty and holds no quote: Windows allows none in a file name.
  if (words.front().empty() || words.front().find('"') != std::string::npos) return;
  std::string line = QuotedWhenBlank(words.front());
  for (std::size_t i = 1; i < words.size(); ++i) line += ' ' + WindowsQuotedArgument(words[i]);
  Require(SplitCommandLine(line) == words, "the joined line splits into its words");
  // The setup program's line: its path and the language option.
  const std::vector<std::string> setup = {words.front(), "/l=German"};
  Require(SplitCommandLine(QuotedWhenBlank(words.front()) + LanguageOption("GE")) == setup,
          "the setup program's line splits into its path and the language option");
}

}  // namespace
}  // namespace olma

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  olma::Check(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
