#pragma once

#include <string>
#include <vector>

namespace olma {

// The command line as the system keeps it, in UTF-16, each argument in UTF-8; the first is
// the program.
std::vector<std::string> WideCommandLine();

// std::cout and std::cerr as a Windows user reads them: on a console the text is written
// as UTF-16 (WriteConsoleW), whatever the console's code page; redirected to a file or a
// pipe it is written as UTF-8.
void WriteStandardStreamsAsUnicode();

}  // namespace olma
