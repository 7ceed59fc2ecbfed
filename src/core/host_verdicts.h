#pragma once

#include <functional>

namespace olma {

struct Launcher;

// Finds the IPC host and sets IPC_Type; SearchHost in a real run.
using HostSearch = std::function<void(Launcher&)>;

// The free space measurement and the host verdict loop with the given search; returns the
// proceed flag.
bool RunHostVerdicts(Launcher& launcher, const HostSearch& search);

}  // namespace olma
