#pragma once

namespace olma {

// The whole program: command line, backends, the launcher's run; returns the exit status.
int RunLauncher(int argc, char** argv);

}  // namespace olma
