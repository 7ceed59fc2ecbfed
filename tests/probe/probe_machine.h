#pragma once

#include <functional>

#include "core/launcher.h"

namespace olma {

// Runs body with a launcher on this platform's own clock, files, shell, processes, sockets
// and system query, an in-memory registry and the headless toolkit with the wait and main
// forms loaded; returns what body returns.
int WithProbeLauncher(const std::function<int(Launcher&)>& body);

}  // namespace olma
