/*
 * Text helpers used for trace lines and folder paths: number formatting, trimming of spaces,
 * cutting at NUL and substring tests.
 */
#include "core/text.h"

namespace olma {

std::string NumberText(std::int64_t value) {
  std::string digits = std::to_string(value);
  // A blank takes the place a minus sign would have: 5 gives " 5", -5 gives "-5".
  return value < 0 ? digits : " " + digits;
}

std::string TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string_view CutAtNul(std::string_view text) {
  const auto nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

std::string NormaliseFolder(std::string_view path, char separator) {
  std::string folder = TrimBlanks(CutAtNul(path));
  // An empty or all-blank path gives the separator alone; "C:\x " gives "C:\x\".
  if (folder.empty() || folder.back() != separator) folder += separator;
  return folder;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace olma
