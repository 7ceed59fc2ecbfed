#include "app/command_line.h"

#include "ui/texts.h"

namespace olma {
namespace {

std::optional<UiChoice> UiFromText(const std::string& text) {
  if (text == "auto") return UiChoice::kAuto;
  if (text == "gui") return UiChoice::kGui;
  if (text == "console") return UiChoice::kConsole;
  if (text == "none") return UiChoice::kNone;
  return std::nullopt;
}

std::optional<MessageBoxAnswer> AnswerFromText(const std::string& text) {
  if (text == "OK") return MessageBoxAnswer::kOk;
  if (text == "Yes") return MessageBoxAnswer::kYes;
  if (text == "No") return MessageBoxAnswer::kNo;
  return std::nullopt;
}

}  // namespace

std::string UsageText() {
  return "Usage: olma-setup [--machine DIR] [--ui auto|gui|console|none] [--unattended]\n"
         "                  [--lang GE|EN] [--answer CAPTION=OK|Yes|No]... [--log FILE]\n"
         "                  [--help] [--version]\n"
         "\n"
#ifdef _WIN32
         "  --machine DIR   accepted and ignored: the computer's own registry and system are used\n"
         "  --ui MODE       gui (default; auto is the same), console or none\n"
#else
         "  --machine DIR   folder that stands for the computer's registry and system data\n"
         "                  (default $OLMA_MACHINE, else ~/.local/state/olma-setup/machine)\n"
         "  --ui MODE       auto (default), gui, console or none\n"
#endif
         "  --unattended    press the start button when the main form appears\n"
         "  --lang GE|EN    language chosen when the main form first appears\n"
         "  --answer C=A    answer the next message box captioned C with A; repeatable\n"
         "  --log FILE      append every trace line to FILE\n"
         "\n"
         "Exit status: 0 hand-off done, 2 package file rejected, 3 operating system rejected,\n"
         "4 ended by a host verdict, 5 main form closed without starting, 6 setup program\n"
         "could not be started, 7 too little disk space and nobody at the screen (ui none),\n"
         "64 wrong command line.\n";
}

std::string VersionText() {
  return "olma-setup revision " + std::string(kRevisionText) + ", built " +
         std::string(kBuildDate) + "\n";
}

std::variant<CommandLine, CommandLineError> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::optional<std::string> inline_value;
    if (const auto equals = option.find('=');
        option.rfind("--", 0) == 0 && equals != std::string::npos) {
      inline_value = option.substr(equals + 1);
      option.resize(equals);
    }
    auto value = [&]() -> std::optional<std::string> {
      if (inline_value) return inline_value;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    auto flag = [&](bool& target) -> std::optional<CommandLineError> {
      if (inline_value) return CommandLineError{option + " takes no value"};
      target = true;
      return std::nullopt;
    };

    std::optional<CommandLineError> error;
    if (option == "--help" || option == "-h") {
      error = flag(line.help);
    } else if (option == "--version") {
      error = flag(line.version);
    } else if (option == "--unattended") {
      error = flag(line.unattended);
    } else if (option == "--machine" || option == "--log" || option == "--ui" ||
               option == "--lang" || option == "--answer") {
      const auto text = value();
      if (!text || text->empty()) return CommandLineError{option + " needs a value"};
      if (option == "--machine") {
        line.machine = *text;
      } else if (option == "--log") {
        line.log = *text;
      } else if (option == "--ui") {
        const auto ui = UiFromText(*text);
        if (!ui) return CommandLineError{"--ui must be auto, gui, console or none, not " + *text};
        line.ui = *ui;
      } else if (option == "--lang") {
        if (*text != "GE" && *text != "EN") {
          return CommandLineError{"--lang must be GE or EN, not " + *text};
        }
        line.language = *text;
      } else {
        const auto equals = text->rfind('=');
        const auto answer =
            equals == std::string::npos ? std::nullopt : AnswerFromText(text->substr(equals + 1));
        if (!answer) {
          return CommandLineError{"--answer must read CAPTION=OK, CAPTION=Yes or CAPTION=No, not " +
                                  *text};
        }
        line.answers.push_back({text->substr(0, equals), *answer});
      }
    } else {
      error = CommandLineError{"unknown option " + args[i]};
    }
    if (error) return *error;
  }
  return line;
}

CommandLineError::CommandLineError(std::string_view why) {
  for (const char c : why) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      reason += c;
      continue;
    }
    constexpr char kHex[] = "0123456789ABCDEF";
    reason += "\\x";
    reason += kHex[byte >> 4];
    reason += kHex[byte & 0xF];
  }
}

}  // namespace olma
