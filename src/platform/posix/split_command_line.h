#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace olma {

// The words of a Windows command line as a started program sees them. The first word is
// the program path: quotes group blanks into it and backslashes are plain characters. In
// the other words 2n backslashes before a quote give n backslashes and the quote opens or
// closes a quoted stretch, 2n+1 backslashes before a quote give n backslashes and a
// literal quote, other backslashes are literal, and "" inside quotes is a literal quote.
// Blanks and tabs separate words.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace olma
