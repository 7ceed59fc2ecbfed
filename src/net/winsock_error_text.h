#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace olma {

// The one-line description of a Windows Sockets error code for the trace, or
// "Error not found" followed by the code.
std::string WinsockErrorText(int code);

// What an error code means for a failed send, for the line that follows the error line in
// the trace; nothing for a code without an explanation.
std::optional<std::string_view> SendErrorExplanation(int code);

}  // namespace olma
