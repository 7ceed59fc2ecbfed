#pragma once

#include <string>

namespace olma {

struct Launcher;

// The run flag on the wait form: empty while the launcher goes on, "1" to end it.
bool QuitRequested(const Launcher& launcher);
void RequestQuit(Launcher& launcher);

}  // namespace olma
