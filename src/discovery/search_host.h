#pragma once

namespace olma {

struct Launcher;

// Finds the IPC host (or takes the fixed address), asks its status and sets IPC_Type and
// the result label.
void SearchHost(Launcher& launcher);

}  // namespace olma
