#pragma once

#include "core/exit_status.h"

namespace olma {

struct Launcher;

// The whole run: settings, passes until the run flag says "1", then every form closed.
ExitStatus MainProgram(Launcher& launcher);

// One pass: validate, prepare, check, search, judge, show the main form and wait.
void MainProcedure(Launcher& launcher);

}  // namespace olma
