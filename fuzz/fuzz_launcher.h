#pragma once

#include <sstream>

#include "core/launcher.h"
#include "discovery/scripted_net_launcher.h"
#include "fakes/fake_window_list.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_registry.h"
#include "fakes/native_backends.h"
#include "fakes/temp_folder.h"

namespace olma::fuzz {

// A launcher on the in-memory registry and the manual clock, its forms loaded as at start,
// with the sockets and management service a target gives it. The toolkit is the headless
// one whose waits let time pass at once, or the target's own.
template <typename ToolkitType = testing::WarpToolkit>
struct FuzzLauncher {
  FuzzLauncher(Sockets& sockets, SystemQuery& system_query)
      : shell(machine.path()),
        toolkit(clock, out),
        launcher(Platform{registry, files, clock, shell, toolkit, sockets, processes, system_query,
                          window_list}) {
    toolkit.LoadForm(launcher.forms.frm1);
    toolkit.LoadForm(launcher.forms.frm2);
  }

  testing::TempFolder machine;
  MemoryRegistry registry;
  testing::NativeFiles files;
  testing::ManualClock clock;
  testing::MachineShell shell;
  std::ostringstream out;
  ToolkitType toolkit;
  testing::NativeProcesses processes;  // no target starts a program
  testing::FakeWindowList window_list;
  Launcher launcher;
};

}  // namespace olma::fuzz
