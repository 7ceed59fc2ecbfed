// The input is the launcher's own command line, its arguments separated by NUL bytes. Any
// list gives the options or one line that says what is wrong; options it gives, written
// out again, give the same options.
#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "fuzz_check.h"

namespace olma {
namespace {

using fuzz::Require;

// Splits on NUL bytes, keeping empty pieces: "a\0b" gives {"a", "b"}, "a\0" gives {"a", ""}, and
// only empty input gives no arguments.
std::vector<std::string> Arguments(const std::string& input) {
  std::vector<std::string> arguments;
  if (input.empty()) return arguments;
  std::size_t start = 0;
  while (true) {
    const auto end = input.find('\0', start);
    arguments.push_back(input.substr(start, end - start));
    if (end == std::string::npos) return arguments;
    start = end + 1;
  }
}

// kNone, and any value outside the four enumerators, is written as "none".
std::string UiText(UiChoice ui) {
  switch (ui) {
    case UiChoice::kAuto:
      return "auto";
    case UiChoice::kGui:
      return "gui";
    case UiChoice::kConsole:
      return "console";
    case UiChoice::kNone:
      break;
  }
  return "none";
}

std::string AnswerText(MessageBoxAnswer answer) {
  // Any answer other than OK or Yes is written as "No".
  return answer == MessageBoxAnswer::kOk ? "OK" : answer == MessageBoxAnswer::kYes ? "Yes" : "No";
}

// The options in the long form, each value a word of its own.
std::vector<std::string> Written(const CommandLine& line) {
  // Options are written in a fixed order. --ui is always written, so the reparse has to reproduce
  // the value and cannot fall back on a default.
  std::vector<std::string> args;
  if (line.machine) args.insert(args.end(), {"--machine", *line.machine});
  args.insert(args.end(), {"--ui", UiText(line.ui)});
  if (line.unattended) args.push_back("--unattended");
  if (!line.language.empty()) args.insert(args.end(), {"--lang", line.language});
  for (const auto& rule : line.answers) {
    args.insert(args.end(), {"--answer", rule.caption + "=" + AnswerText(rule.answer)});
  }
  if (line.log) args.insert(args.end(), {"--log", *line.log});
  if (line.help) args.push_back("--help");
  if (line.version) args.push_back("--version");
  return args;
}

bool Same(const CommandLine& a, const CommandLine& b) {
  // Answer rules must match one for one and in order; equal sets in a different order count as
  // different.
  const bool same_answers = std::equal(
      a.answers.begin(), a.answers.end(), b.answers.begin(), b.answers.end(),
      [](const auto& x, const auto& y) { return x.caption == y.caption && x.answer == y.answer; });
  return a.machine == b.machine && a.ui == b.ui && a.unattended == b.unattended &&
         a.language == b.language && same_answers && a.log == b.log && a.help == b.help &&
         a.version == b.version;
}

void Check(const std::string& input) {
  const auto parsed = ParseCommandLine(Arguments(input));
  if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
    Require(!error->reason.empty(), "a wrong command line says why");
    // The three-byte constructor keeps the NUL in the set, so a NUL in the reason also breaks the
    // one-line rule.
    Require(error->reason.find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
            "the reason is one line");
    return;
  }
  const CommandLine& line = std::get<CommandLine>(parsed);
  Require(line.language.empty() || line.language == "GE" || line.language == "EN",
          "the language is GE, EN or not given");
  // Round trip: the parsed options, written in long form, must parse without error into equal
  // options.
  const auto again = ParseCommandLine(Written(line));
  Require(std::holds_alternative<CommandLine>(again) && Same(line, std::get<CommandLine>(again)),
          "the options written out give the same options");
}

}  // namespace
}  // namespace olma

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  olma::Check(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
