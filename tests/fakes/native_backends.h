#pragma once

// The system's own backends that the test launchers use beside their fakes: real files,
// processes, sockets and the system's tick, on Linux or on Windows.

#include <string>

#include "platform/toolkit.h"

#ifdef _WIN32
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_processes.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_sockets.h"
#else
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/posix_sockets.h"
#endif

namespace olma::testing {

#ifdef _WIN32

using NativeClock = Win32Clock;
using NativeFiles = Win32Files;
using NativeProcesses = Win32Processes;
using NativeSockets = Win32Sockets;

// Documents named in batch files open with the program that Windows associates with them.
class MachineProcesses : public Win32Processes {
 public:
  explicit MachineProcesses(const std::string& /*document_opener*/) {}
};

// The machine folder's ProgramData stands for the common application data folder, so that
// a test leaves the system's own alone.
class MachineShell : public Win32Shell {
 public:
  explicit MachineShell(std::string machine_folder) : machine_folder_(std::move(machine_folder)) {}
  std::optional<std::string> CommonAppDataFolder() override {
    return machine_folder_ + "\\ProgramData";
  }

 private:
  std::string machine_folder_;
};

// Notifications are window messages to the forms' own windows: nothing to attach.
inline void AttachSocketsToToolkit(NativeSockets&, Toolkit&) {}

#else

using NativeClock = PosixClock;
using NativeFiles = PosixFiles;
using NativeProcesses = PosixProcesses;
using NativeSockets = PosixSockets;
// Documents named in batch files open with the given program.
using MachineProcesses = PosixProcesses;
using MachineShell = PosixShell;

// The toolkit's event processing waits on the sockets and delivers their notifications.
inline void AttachSocketsToToolkit(NativeSockets& sockets, Toolkit& toolkit) {
  sockets.AttachToolkit(&toolkit);
}

#endif

}  // namespace olma::testing
