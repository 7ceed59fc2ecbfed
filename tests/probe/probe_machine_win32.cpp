#include <winsock2.h>

#include <sstream>

#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_processes.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_sockets.h"
#include "platform/win32/win32_system_query.h"
#include "probe/probe_machine.h"

namespace olma {

int WithProbeLauncher(const std::function<int(Launcher&)>& body) {
  // First: it starts COM on this thread.
  Win32SystemQuery system_query;
  Win32Files files;
  Win32Clock clock;
  Win32Shell shell;
  Win32Processes processes;
  std::ostringstream quiet;
  // Its forms get message-only windows, where the sockets' notifications arrive.
  HeadlessToolkit toolkit(HeadlessOptions{}, clock, quiet, quiet);
  Win32Sockets sockets;
  return RunProbeLauncher(files, clock, shell, toolkit, sockets, processes, system_query, body);
}

}  // namespace olma
