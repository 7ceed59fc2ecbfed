#pragma once

#include <string>

namespace olma {

struct Launcher;

// What the command line asks of the person's part: when the main form first appears,
// choose the language (when given: "GE" or "EN") and, when press_start, press the start
// button. Both run as the person's input, in the next event round.
void ArrangeScriptedStart(Launcher& launcher, const std::string& language, bool press_start);

}  // namespace olma
