#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "core/launcher.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_registry.h"
#include "fakes/probe_sockets.h"
#include "fakes/temp_folder.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/posix_sockets.h"

namespace olma::testing {

// Real files in a folder of the test's own that serves as the start folder.
class FolderFiles : public PosixFiles {
 public:
  explicit FolderFiles(std::string current) : current_(std::move(current)) {}
  std::string CurrentDirectory() override { return current_; }

 private:
  std::string current_;
};

// Whose tick the launcher and its toolkit see: the test's manual one, or the system's, for
// waits on real sockets and programs.
enum class Ticks { kManual, kLive };

// A launcher on the in-memory registry, the manual clock, the headless toolkit answering
// by rules, real sockets behind a probe, a start folder and a machine folder of its own.
struct TestLauncher {
  explicit TestLauncher(HeadlessOptions options = {}, Ticks ticks = Ticks::kManual)
      : ticking(ticks == Ticks::kLive ? static_cast<Clock&>(live_clock) : clock),
        files(medium.path()),
        shell(machine.path()),
        toolkit(options, ticking, out, err),
        sockets(real_sockets),
        launcher(Platform{registry, files, ticking, shell, toolkit, sockets}) {
    real_sockets.AttachToolkit(&toolkit);
  }

  const std::vector<std::string>& trace() const { return launcher.trace.lines(); }
  bool Traced(const std::string& line) const {
    for (const auto& l : trace()) {
      if (l == line) return true;
    }
    return false;
  }

  TempFolder medium;
  TempFolder machine;
  ManualClock clock;
  PosixClock live_clock;
  Clock& ticking;
  MemoryRegistry registry;
  FolderFiles files;
  PosixShell shell;
  std::ostringstream out;
  std::ostringstream err;
  HeadlessToolkit toolkit;
  PosixSockets real_sockets;  // after the toolkit: detaches itself before the toolkit goes
  ProbeSockets sockets;
  Launcher launcher;
};

}  // namespace olma::testing
