#pragma once

#include <string>

namespace olma {

// Where the launcher has no console to write to, what it would have written there: the
// usage, or why the command line is wrong.
void ShowReportBox(const std::string& text, bool is_error);

}  // namespace olma
