/*
 * Runs a launcher on the POSIX backends for the probes. A fresh temporary folder serves as the
 * root for both the shell and the system query, the headless toolkit writes only into a string
 * stream that is never read, and the sockets are attached to that toolkit before RunProbeLauncher
 * starts the body.
 */
#include <sstream>

#include "fakes/temp_folder.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/posix_sockets.h"
#include "platform/posix/posix_system_query.h"
#include "probe/probe_machine.h"

namespace olma {

int WithProbeLauncher(const std::function<int(Launcher&)>& body) {
  PosixFiles files;
  PosixClock clock;
  testing::TempFolder machine;
  PosixShell shell(machine.path());
  PosixProcesses processes;
  // One stream takes both of the toolkit's outputs, so nothing reaches the probe's own output,
  // which its callers parse.
  std::ostringstream quiet;
  HeadlessToolkit toolkit(HeadlessOptions{}, clock, quiet, quiet);
  PosixSockets sockets;  // after the toolkit: detaches itself before the toolkit goes
  sockets.AttachToolkit(&toolkit);
  PosixSystemQuery system_query(machine.path());
  return RunProbeLauncher(files, clock, shell, toolkit, sockets, processes, system_query, body);
}

}  // namespace olma
