#pragma once

#include <ostream>
#include <string>

#include "platform/toolkit.h"

namespace olma {

// A message box that nobody saw, as a record: its caption, its text one indented line per
// line, and the answer it took.
void WriteBox(std::ostream& out, const std::string& caption, const std::string& text);
void WriteBoxAnswer(std::ostream& out, MessageBoxAnswer answer);

// The answer a box takes when nobody gives one: OK, or No for a Yes/No box.
MessageBoxAnswer DefaultAnswer(MessageBoxButtons buttons);

}  // namespace olma
