#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/headless/headless_toolkit.h"

namespace olma {

enum class UiChoice { kAuto, kGui, kConsole, kNone };

struct CommandLine {
  std::optional<std::string> machine;
  UiChoice ui = UiChoice::kAuto;
  bool unattended = false;
  std::string language;  // "GE", "EN" or empty
  std::vector<BoxAnswerRule> answers;
  std::optional<std::string> log;
  bool help = false;
  bool version = false;
};

// Why a command line is wrong, in one line: a control character that an argument brings in,
// a line break above all, shows as \xNN.
struct CommandLineError {
  explicit CommandLineError(std::string_view why);
  std::string reason;
};

std::variant<CommandLine, CommandLineError> ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();
std::string VersionText();

}  // namespace olma
