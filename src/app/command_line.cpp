/*
 * Parses the launcher's arguments into a CommandLine or a one-line CommandLineError, and holds the
 * usage and version texts. ParseCommandLine walks the arguments once from left to right. A lone
 * "--" ends parsing and passes the rest to the setup program. Words that IsSwitch accepts go to
 * ReadSwitch, and the rest are double-dash options matched exactly, letter case included.
 * ReadSwitch and the value lambdas may advance the shared index to take the next argument as a
 * value. The first error stops parsing and is returned; a repeated option overwrites the earlier
 * value, except --answer, which appends.
 */
#include "app/command_line.h"

#include <cctype>

#include "ui/texts.h"

namespace olma {
namespace {

// Exact, case-sensitive match: "GUI" gives nullopt.
std::optional<UiChoice> UiFromText(const std::string& text) {
  if (text == "auto") return UiChoice::kAuto;
  if (text == "gui") return UiChoice::kGui;
  if (text == "console") return UiChoice::kConsole;
  if (text == "none") return UiChoice::kNone;
  return std::nullopt;
}

// Case-sensitive as well: "ok" is refused.
std::optional<MessageBoxAnswer> AnswerFromText(const std::string& text) {
  if (text == "OK") return MessageBoxAnswer::kOk;
  if (text == "Yes") return MessageBoxAnswer::kYes;
  if (text == "No") return MessageBoxAnswer::kNo;
  return std::nullopt;
}

std::string LowerCase(std::string text) {
  // Goes through unsigned char so that bytes above 0x7F never reach tolower as negative values;
  // toupper below does the same.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "/quiet" or "-Quiet", but not "--ui" and not a lone "-" or "/".
bool IsSwitch(const std::string& arg) {
  if (arg.size() < 2) return false;
  if (arg[0] == '/') return true;
  // "-Log=x" is a switch, while a word starting with "--" falls through to the long options in
  // ParseCommandLine.
  return arg[0] == '-' && arg[1] != '-';
}

// One switch, "/name", "/name:value" or "/name=value"; "/log" may take its value from the
// next argument.
std::optional<CommandLineError> ReadSwitch(const std::vector<std::string>& args, std::size_t& i,
                                           CommandLine& line) {
  const std::string& arg = args[i];
  // The search starts at index 1, so the leading '/' or '-' is never the mark. The first ':' or
  // '=' splits, so "/log=C:\x" gives the name "log" and the value "C:\x".
  const auto mark = arg.find_first_of(":=", 1);
  // The name starts at index 1, so its length is mark - 1. For "/Lang:de" the mark is 5, so
  // substr(1, 4) gives "Lang", then "lang".
  const std::string name = LowerCase(arg.substr(1, mark == std::string::npos ? mark : mark - 1));
  std::optional<std::string> value;
  if (mark != std::string::npos) value = arg.substr(mark + 1);
  // The switch as typed, prefix and letter case kept and the value left off, for error messages;
  // with no mark it is the whole argument.
  const std::string typed = arg.substr(0, mark);

  // Refuses any inline value on a switch that takes none, such as "/quiet:x".
  auto no_value = [&]() -> std::optional<CommandLineError> {
    if (value) return CommandLineError{typed + " takes no value"};
    return std::nullopt;
  };
  if (name == "?" || name == "h" || name == "help") {
    line.help = true;
    return no_value();
  }
  // When both switches are given, the last one decides ui and passive, since each sets both.
  if (name == "quiet" || name == "passive") {
    const bool passive = name == "passive";
    line.ui = passive ? UiChoice::kGui : UiChoice::kNone;
    line.unattended = true;
    line.passive = passive;
    return no_value();
  }
  // Accepted and changes nothing.
  if (name == "norestart") return no_value();
  if (name == "log") {
    // The next argument is taken only when there is no inline value: "/log out.txt" advances i, so
    // ParseCommandLine skips out.txt. "/log=" has an empty value, takes no argument and fails
    // below.
    if (!value && i + 1 < args.size()) value = args[++i];
    if (!value || value->empty()) return CommandLineError{typed + " needs a file name"};
    line.log = *value;
    return std::nullopt;
  }
  if (name == "lang") {
    // A missing value becomes an empty code that fails every test. The comparison is made after
    // upper-casing, so "/lang:de" gives "DE" and then "GE".
    const std::string code = UpperCase(value.value_or(""));
    if (code == "GE" || code == "DE") {
      line.language = "GE";
    } else if (code == "EN") {
      line.language = "EN";
    } else {
      // For "/LANG:fr" this reads "/LANG must read /LANG:GE, /LANG:EN or /LANG:DE, not /LANG:fr".
      return CommandLineError{typed + " must read " + typed + ":GE, " + typed + ":EN or " + typed +
                              ":DE, not " + arg};
    }
    return std::nullopt;
  }
  return CommandLineError{"unknown switch " + arg};
}

}  // namespace

// The _WIN32 blocks pick the platform's --machine and --ui lines and the ending of the exit-status
// sentence at compile time.
std::string UsageText() {
  return "Usage: olma-setup [--machine DIR] [--ui auto|gui|console|none] [--unattended]\n"
         "                  [--lang GE|EN] [--answer CAPTION=OK|Yes|No]... [--log FILE]\n"
         "                  [--help] [--version] [-- SETUP-PROGRAM-ARGUMENTS...]\n"
         "       olma-setup [/quiet | /passive] [/log FILE] [/lang:GE|EN|DE] [/norestart] [/?]\n"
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
         "  --log FILE      append every trace line to FILE, each with its local time\n"
         "  -- ARGS         everything after -- goes to the setup program, after /l=...\n"
         "\n"
         "Switches begin with / or - and are read in any letter case:\n"
         "  /quiet          no windows, nobody asked: --ui none --unattended\n"
         "  /passive        the windows, nobody asked, every box takes its default answer\n"
         "  /log FILE       also /log=FILE: as --log\n"
         "  /lang:GE|EN|DE  as --lang (DE is GE)\n"
         "  /norestart      accepted: the launcher never restarts the computer\n"
         "  /?, /help       this text\n"
         "\n"
         "Exit status: 0 hand-off done, 2 package file rejected, 3 operating system rejected,\n"
         "4 ended by a host verdict, 5 main form closed without starting, 6 setup program\n"
         "could not be started, 7 too little disk space and nobody at the screen (ui none),\n"
         "8 another copy of the launcher is running, 64 wrong command line. After a hand-off\n"
         "whose setup program ended with another code than 0, that code\n"
#ifdef _WIN32
         "(3010 and 1641: restart needed).\n";
#else
         "(1 when it is larger than 255).\n";
#endif
}

// Only the switches and the exit codes, without the double-dash options.
std::string UsageBoxText() {
  return "olma-setup [/quiet | /passive] [/log FILE] [/lang:GE|EN|DE] [/norestart] "
         "[-- ARGUMENTS]\n"
         "\n"
         "/quiet: no windows, nobody is asked\n"
         "/passive: the windows, nobody is asked; every box takes its default answer\n"
         "/log FILE, /log=FILE: every trace line with its local time\n"
         "/lang:GE, /lang:DE: German; /lang:EN: English\n"
         "/norestart: accepted; the launcher never restarts the computer\n"
         "-- ARGUMENTS: appended to the setup program's command line\n"
         "\n"
         "Switches begin with / or - in any letter case. The exit code is the launcher's own "
         "(0 done, 2 to 8, 64 wrong command line) or, after the hand-off, the setup program's "
         "(3010 and 1641: restart needed). olma-setup --help in a console shows every option.";
}

// Ends with a newline, as UsageText does, for the console.
std::string VersionText() {
  return "olma-setup revision " + std::string(kRevisionText) + ", built " +
         std::string(kBuildDate) + "\n";
}

std::variant<CommandLine, CommandLineError> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Checked first. Everything after it, "/quiet" included, is passed on unread.
    if (args[i] == "--") {
      line.setup_arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (IsSwitch(args[i])) {
      // ReadSwitch may have advanced i past a value it took.
      if (auto error = ReadSwitch(args, i, line)) return *error;
      continue;
    }
    std::string option = args[i];
    std::optional<std::string> inline_value;
    // Only "--name=value" is split, at the first '=': "--answer=Save?=Yes" gives "--answer" and
    // "Save?=Yes". A word such as "x=y" stays whole and is reported as unknown.
    if (const auto equals = option.find('=');
        option.rfind("--", 0) == 0 && equals != std::string::npos) {
      inline_value = option.substr(equals + 1);
      option.resize(equals);
    }
    // Takes the inline value, else the next argument even when it looks like an option: "--log
    // --help" logs to a file named "--help".
    auto value = [&]() -> std::optional<std::string> {
      if (inline_value) return inline_value;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    // A flag refuses an inline value: "--help=1" is an error.
    auto flag = [&](bool& target) -> std::optional<CommandLineError> {
      if (inline_value) return CommandLineError{option + " takes no value"};
      target = true;
      return std::nullopt;
    };

    std::optional<CommandLineError> error;
    if (option == "--help") {
      error = flag(line.help);
    } else if (option == "--version") {
      error = flag(line.version);
    } else if (option == "--unattended") {
      error = flag(line.unattended);
    } else if (option == "--machine" || option == "--log" || option == "--ui" ||
               option == "--lang" || option == "--answer") {
      const auto text = value();
      // "--ui=" with an empty value and a value option as the last argument both end here.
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
        // Case-sensitive, unlike /lang, and DE is not taken here.
        if (*text != "GE" && *text != "EN") {
          return CommandLineError{"--lang must be GE or EN, not " + *text};
        }
        line.language = *text;
      } else {
        // Splits at the last '=' so that a caption may hold '=': "a=b=Yes" gives the caption "a=b"
        // and Yes. With no '=' the answer is nullopt and the option is refused.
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
      // Reports the word as typed, "=value" included.
      error = CommandLineError{"unknown option " + args[i]};
    }
    // Only flags and unknown options reach here; the value options return their errors directly.
    if (error) return *error;
  }
  return line;
}

}  // namespace olma
