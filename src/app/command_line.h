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
  // The forms are shown but nobody is asked: every message box takes its default answer.
  bool passive = false;
  std::string language;  // "GE", "EN" or empty
  std::vector<BoxAnswerRule> answers;
  std::optional<std::string> log;
  bool help = false;
  bool version = false;
  // Everything after "--", for the setup program's command line.
  std::vector<std::string> setup_arguments;
};

struct CommandLineError {
  std::string reason;  // one line
};

// Our options (--ui none) and the switches administrators' tools pass (/quiet, -LOG=FILE),
// which begin with "/" or "-" and are read in any letter case. Reads nothing but its
// arguments.
std::variant<CommandLine, CommandLineError> ParseCommandLine(const std::vector<std::string>& args);

// The one line a second start writes before it ends with kExitAnotherCopy.
inline constexpr char kAnotherCopyText[] = "another copy of the launcher is running";

std::string UsageText();
// The switches alone, laid out for a message box rather than a console.
std::string UsageBoxText();
std::string VersionText();

}  // namespace olma
