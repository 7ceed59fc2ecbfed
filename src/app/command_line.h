#pragma once

#include <optional>
#include <string>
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

struct CommandLineError {
  std::string reason;  // one line
};

std::variant<CommandLine, CommandLineError> ParseCommandLine(const std::vector<std::string>& args);

// The one line a second start writes before it ends with kExitAnotherCopy.
inline constexpr char kAnotherCopyText[] = "another copy of the launcher is running";

std::string UsageText();
std::string VersionText();

}  // namespace olma
