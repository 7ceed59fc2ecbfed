#pragma once

#include <string>
#include <string_view>

namespace olma {

// A label's text keeps its line separator as the two characters backslash and n (the trace
// shows them so); a form on the desktop shows each pair as a line break.
std::string LabelLines(std::string_view caption, std::string_view line_break);

}  // namespace olma
