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

}  // namespace olma
