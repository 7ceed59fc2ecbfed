#pragma once

#include <sstream>

#include "core/launcher.h"
#include "discovery/scripted_sockets.h"
#include "fakes/fake_system_query.h"
#include "fakes/fake_window_list.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_registry.h"
#include "fakes/native_backends.h"
#include "fakes/temp_folder.h"
#include "platform/headless/headless_toolkit.h"

namespace olma::testing {

// The headless toolkit on the manual clock, where a wait lets the whole time pass at once.
class WarpToolkit : public HeadlessToolkit {
 public:
  WarpToolkit(ManualClock& clock, std::ostream& out)
      : HeadlessToolkit(HeadlessOptions{}, clock, out, out), clock_(clock) {}
  void WaitEvents(int timeout_ms) override {
    ++waits;
    clock_.Advance(timeout_ms);
    DoEvents();
  }
  int waits = 0;

 private:
  ManualClock& clock_;
};

// A launcher on the in-memory registry and the manual clock, its forms loaded as at start,
// with the sockets and management service given. The toolkit is the headless one whose waits
// let time pass at once, or the caller's own.
template <typename ToolkitType = WarpToolkit>
struct ManualClockLauncher {
  ManualClockLauncher(Sockets& sockets, SystemQuery& system_query)
      : shell(machine.path()),
        toolkit(clock, out),
        launcher(Platform{registry, files, clock, shell, toolkit, sockets, processes, system_query,
                          window_list}) {
    toolkit.LoadForm(launcher.forms.frm1);
    toolkit.LoadForm(launcher.forms.frm2);
  }

  const std::vector<std::string>& trace() const { return launcher.trace.lines(); }

  TempFolder machine;
  MemoryRegistry registry;
  NativeFiles files;
  ManualClock clock;
  MachineShell shell;
  std::ostringstream out;
  ToolkitType toolkit;
  NativeProcesses processes;  // the search starts no program
  FakeWindowList window_list;
  Launcher launcher;
};

// The scripted sockets and the fake management service, made before the launcher on them.
struct ScriptedNetBackends {
  ScriptedSockets sockets;
  FakeSystemQuery system_query;
};

// A launcher whose sockets are scripted and whose time is the manual clock.
struct ScriptedNetLauncher : ScriptedNetBackends, ManualClockLauncher<> {
  ScriptedNetLauncher() : ManualClockLauncher(sockets, system_query) {}
};

}  // namespace olma::testing
