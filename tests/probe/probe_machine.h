#pragma once

#include <functional>

#include "core/launcher.h"
#include "fakes/memory_registry.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/headless/headless_window_list.h"

namespace olma {

// What the platforms' WithProbeLauncher share: the launcher on their backends, an in-memory
// registry and the toolkit given, its wait and main forms loaded.
inline int RunProbeLauncher(Files& files, Clock& clock, Shell& shell, HeadlessToolkit& toolkit,
                            Sockets& sockets, Processes& processes, SystemQuery& system_query,
                            const std::function<int(Launcher&)>& body) {
  MemoryRegistry registry;
  HeadlessWindowList window_list(toolkit);
  Launcher launcher(Platform{registry, files, clock, shell, toolkit, sockets, processes,
                             system_query, window_list});
  toolkit.LoadForm(launcher.forms.frm1);
  toolkit.LoadForm(launcher.forms.frm2);
  return body(launcher);
}

// Runs body with a launcher on this platform's own clock, files, shell, processes, sockets
// and system query (RunProbeLauncher); returns what body returns.
int WithProbeLauncher(const std::function<int(Launcher&)>& body);

}  // namespace olma
