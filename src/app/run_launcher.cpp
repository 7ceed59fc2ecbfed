#include "app/run_launcher.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/command_line.h"
#include "app/machine_folder.h"
#include "core/launcher.h"
#include "core/main_loop.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/headless/headless_window_list.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/posix_sockets.h"
#include "platform/posix/posix_system_query.h"
#include "platform/posix/registry_store.h"
#include "ui/scripted_start.h"

namespace olma {
namespace {

// Which toolkit runs. This build has no desktop toolkit, so auto takes the terminal when
// standard input is one.
std::optional<HeadlessMode> ChooseHeadlessMode(UiChoice choice, std::string& reason) {
  switch (choice) {
    case UiChoice::kGui:
      reason = "--ui gui: this build has no desktop toolkit; use console or none";
      return std::nullopt;
    case UiChoice::kConsole:
      return HeadlessMode::kConsole;
    case UiChoice::kNone:
      return HeadlessMode::kNone;
    case UiChoice::kAuto:
      break;
  }
  return isatty(STDIN_FILENO) ? HeadlessMode::kConsole : HeadlessMode::kNone;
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
  const auto mode = ChooseHeadlessMode(line.ui, reason);
  if (!mode) return Fail(reason);
  const std::string machine = ChooseMachineFolder(line.machine);
  if (!MakeMachineFolder(machine, reason)) return Fail(reason);
  std::ofstream log;
  if (line.log) {
    log.open(*line.log, std::ios::app);
    if (!log) return Fail("cannot open log file " + *line.log);
  }

  PosixClock clock;
  PosixFiles files;
  PosixShell shell(machine);
  PosixProcesses processes;
  HeadlessOptions options;
  options.mode = *mode;
  options.answers = line.answers;
  options.close_main_form_when_idle = !line.unattended;
  options.input_fd = STDIN_FILENO;
  HeadlessToolkit toolkit(options, clock, std::cout, std::cerr);
  // Made after the toolkit, so it is gone (and detached) before the toolkit goes.
  PosixSockets sockets;
  sockets.AttachToolkit(&toolkit);
  HeadlessWindowList window_list(toolkit);
  PosixSystemQuery system_query(machine);

  Launcher* running = nullptr;
  RegistryStore registry(machine + "/HKLM.reg", [&running](const std::string& problem) {
    if (running) running->trace.Line(problem);
  });
  Launcher launcher(Platform{registry, files, clock, shell, toolkit, sockets, processes,
                             system_query, window_list});
  running = &launcher;
  launcher.nobody_at_screen = *mode == HeadlessMode::kNone;
  if (log.is_open()) {
    launcher.trace.SetLog([&log](const std::string& trace_line) {
      log << trace_line << '\n' << std::flush;
    });
  }
  ArrangeScriptedStart(launcher, line.language, line.unattended);
  return MainProgram(launcher);
}

}  // namespace olma
