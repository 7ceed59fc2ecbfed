/*
 * Builds the pieces of a command line: the language option for a setup program, a program path
 * quoted when it holds a blank, and arguments escaped so that the started program's Windows parser
 * reads each one back unchanged.
 */
#include "handoff/command_line_parts.h"

namespace olma {

std::string LanguageOption(std::string_view language) {
  if (language == "GE") return " /l=German";
  if (language == "EN") return " /l=English";
  return {};
}

std::string QuotedWhenBlank(std::string_view path) {
  if (path.find_first_of(" \t") == std::string_view::npos) return std::string(path);
  return '"' + std::string(path) + '"';
}

std::string WindowsQuotedArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there each stands doubled.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + '"';
}

}  // namespace olma
