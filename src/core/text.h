#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace olma {

// Whole numbers in the launcher's texts: decimal, one leading blank when not negative.
std::string NumberText(std::int64_t value);

// Blanks (spaces) removed at both ends; other white space stays, as the launcher's
// trimming has always done.
std::string TrimBlanks(std::string_view text);

// The text up to its first NUL character.
std::string_view CutAtNul(std::string_view text);

// A folder path as the launcher uses it: cut at the first NUL, trimmed of blanks, ending
// in the given separator.
std::string NormaliseFolder(std::string_view path, char separator);

bool Contains(std::string_view text, std::string_view part);

}  // namespace olma
