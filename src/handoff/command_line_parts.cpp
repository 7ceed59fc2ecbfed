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

std::string ReadMeBatchLine(std::string_view document_path) {
  return QuotedWhenBlank(document_path);
}

std::string QuotedArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string word = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote every backslash is doubled and the quote escaped.
    word.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    word += c;
  }
  word.append(2 * backslashes, '\\');
  return word + '"';
}

}  // namespace olma
