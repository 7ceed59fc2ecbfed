#pragma once

#include <string>
#include <string_view>

namespace olma {

// The option that tells a setup program the language: " /l=German" for "GE",
// " /l=English" for "EN", nothing for any other code.
std::string LanguageOption(std::string_view language);

// A path as the first word of a command line or a batch line. With a blank in it, it goes
// in double quotes: unquoted, it would be cut at the blank and a program planted at the
// shorter path could run instead. Other paths stay as they are.
std::string QuotedWhenBlank(std::string_view path);

// One argument as a started program reads it back with the Windows rules: in double quotes
// when it is empty or holds a blank, a tab or a quote, with the backslashes before a quote
// and at the end doubled and each quote escaped.
std::string WindowsQuotedArgument(std::string_view argument);

}  // namespace olma
