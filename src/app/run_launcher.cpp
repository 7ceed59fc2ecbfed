#include "app/run_launcher.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/command_line.h"
#include "app/desktop_toolkit.h"
#include "app/machine_folder.h"
#include "core/launcher.h"
#include "core/main_loop.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/posix_sockets.h"
#include "platform/posix/registry_store.h"
#include "ui/scripted_start.h"

namespace olma {
namespace {

// The desktop when asked for, or for auto when a display can be opened; otherwise the
// terminal when standard input is one, else nobody.
std::unique_ptr<Toolkit> ChooseToolkit(const CommandLine& line, Clock& clock, std::string& reason) {
  if (line.ui == UiChoice::kGui || line.ui == UiChoice::kAuto) {
    std::string no_desktop;
    if (auto desktop = OpenDesktopToolkit(clock, no_desktop)) return desktop;
    if (line.ui == UiChoice::kGui) {
      reason = "--ui gui: " + no_desktop + "; use console or none";
      return nullptr;
    }
  }
  HeadlessOptions options;
  if (line.ui == UiChoice::kConsole) {
    options.mode = HeadlessMode::kConsole;
  } else if (line.ui == UiChoice::kNone) {
    options.mode = HeadlessMode::kNone;
  } else {
    options.mode = isatty(STDIN_FILENO) ? HeadlessMode::kConsole : HeadlessMode::kNone;
  }
  options.answers = line.answers;
  options.close_main_form_when_idle = !line.unattended;
  options.input_fd = STDIN_FILENO;
  return std::make_unique<HeadlessToolkit>(options, clock, std::cout, std::cerr);
}

int Fail(const std::string& reason) {
  std::cerr << "olma-setup: " << reason << "\n";
  return kExitWrongCommandLine;
}

}  // namespace

int RunLauncher(int argc, char** argv) {
  const auto parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
    return Fail(error->reason + " (olma-setup --help shows the options)");
  }
  const CommandLine& line = std::get<CommandLine>(parsed);
  if (line.help) {
    std::cout << UsageText();
    return 0;
  }
  if (line.version) {
    std::cout << VersionText();
    return 0;
  }

  std::string reason;
  PosixClock clock;
  const std::unique_ptr<Toolkit> toolkit = ChooseToolkit(line, clock, reason);
  if (!toolkit) return Fail(reason);
  const std::string machine = ChooseMachineFolder(line.machine);
  if (!MakeMachineFolder(machine, reason)) return Fail(reason);
  std::ofstream log;
  if (line.log) {
    log.open(*line.log, std::ios::app);
    if (!log) return Fail("cannot open log file " + *line.log);
  }

  PosixFiles files;
  PosixShell shell(machine);
  PosixProcesses processes;
  // Made after the toolkit, so it is gone (and detached) before the toolkit goes.
  PosixSockets sockets;
  sockets.AttachToolkit(toolkit.get());

  Launcher* running = nullptr;
  RegistryStore registry(machine + "/HKLM.reg", [&running](const std::string& problem) {
    if (running) running->trace.Line(problem);
  });
  Launcher launcher(Platform{registry, files, clock, shell, *toolkit, sockets, processes});
  running = &launcher;
  if (log.is_open()) {
    launcher.trace.SetLog([&log](const std::string& trace_line) {
      log << trace_line << '\n' << std::flush;
    });
  }
  ArrangeScriptedStart(launcher, line.language, line.unattended);
  return MainProgram(launcher);
}

}  // namespace olma
