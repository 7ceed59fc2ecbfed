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

// The line of st.bat that opens the read-me document: its path as the line's one word.
std::string ReadMeBatchLine(std::string_view document_path);

// An argument as one word of a command line, by the rules Windows programs split their
// command line with: quoted when it is empty or holds a blank, tab or quote; each quote
// escaped with a backslash, and the backslashes before a quote or the closing quote
// doubled. Other backslashes stay as they are, so that paths read as written.
std::string QuotedArgument(std::string_view argument);

}  // namespace olma
