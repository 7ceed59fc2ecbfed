/*
 * Runs the launcher on POSIX. It parses the command line, answers --help and --version, creates
 * the machine folder and refuses a second copy. It then chooses who is at the screen, opens the
 * log, builds the POSIX backends over the machine folder and runs MainProgram. Command-line,
 * folder, interface and log failures end through Fail with kExitWrongCommandLine. Otherwise the
 * exit status comes from ChooseExitCode, using the launcher's own status and the setup program's
 * exit code.
 */
#include "app/run_launcher.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/command_line.h"
#include "app/desktop.h"
#include "app/log_file.h"
#include "app/machine_folder.h"
#include "core/exit_code.h"
#include "core/launcher.h"
#include "core/main_loop.h"
#include "platform/common/passive_toolkit.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/headless/headless_window_list.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_instance_lock.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/posix_sockets.h"
#include "platform/posix/posix_system_query.h"
#include "platform/posix/registry_store.h"
#include "ui/scripted_start.h"

namespace olma {
namespace {

// Who is at the screen and how the launcher reaches them.
struct UserInterface {
  std::unique_ptr<Toolkit> toolkit;
  std::unique_ptr<WindowList> window_list;
  // True for a passive desktop and for the headless none mode.
  bool nobody_at_screen = false;
};

// The desktop when asked for, or for auto when a display can be opened; otherwise the
// terminal when standard input is one, else nobody.
std::optional<UserInterface> ChooseUserInterface(const CommandLine& line, Clock& clock,
                                                 std::string& reason) {
  // For auto, the desktop is tried first; only gui stops when it cannot be opened.
  if (line.ui == UiChoice::kGui || line.ui == UiChoice::kAuto) {
    std::string no_desktop;
    if (auto desktop = OpenDesktop(clock, no_desktop)) {
      if (!line.passive) {
        return UserInterface{std::move(desktop->toolkit), std::move(desktop->window_list), false};
      }
      // Passive wraps the real toolkit in a PassiveToolkit that writes to the error stream, and
      // counts as nobody at the screen.
      return UserInterface{std::make_unique<PassiveToolkit>(std::move(desktop->toolkit), std::cerr),
                           std::move(desktop->window_list), true};
    }
    if (line.ui == UiChoice::kGui) {
      reason = "--ui gui: " + no_desktop + "; use console or none";
      return std::nullopt;
    }
  }
  HeadlessOptions options;
  if (line.ui == UiChoice::kConsole) {
    options.mode = HeadlessMode::kConsole;
  } else if (line.ui == UiChoice::kNone) {
    options.mode = HeadlessMode::kNone;
  } else {
    // Auto with no display uses the console only when standard input is a terminal.
    options.mode = isatty(STDIN_FILENO) ? HeadlessMode::kConsole : HeadlessMode::kNone;
  }
  options.answers = line.answers;
  // The unattended choice is handed to the headless toolkit as close_main_form_when_idle, the
  // opposite of --unattended.
  options.close_main_form_when_idle = !line.unattended;
  options.input_fd = STDIN_FILENO;
  auto toolkit = std::make_unique<HeadlessToolkit>(options, clock, std::cout, std::cerr);
  auto window_list = std::make_unique<HeadlessWindowList>(*toolkit);
  return UserInterface{std::move(toolkit), std::move(window_list),
                       options.mode == HeadlessMode::kNone};
}

int Fail(const std::string& reason) {
  std::cerr << "olma-setup: " << reason << "\n";
  return kExitWrongCommandLine;
}

}  // namespace

int RunLauncher(int argc, char** argv) {
  const std::vector<std::string> words(argv, argv + argc);
  // argv[0] is left out for parsing but kept in words for the log heading.
  const auto parsed = ParseCommandLine(std::vector<std::string>(words.begin() + 1, words.end()));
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
  const std::string machine = ChooseMachineFolder(line.machine);
  // A folder that cannot be used also ends with kExitWrongCommandLine, through Fail.
  if (!MakeMachineFolder(machine, reason)) return Fail(reason);
  // Before any window: a second copy shows nothing of its own.
  const PosixInstanceLock one_copy(machine);
  if (one_copy.TakenByAnother()) {
    BringRunningLauncherToFront();
    std::cerr << "olma-setup: " << kAnotherCopyText << "\n";
    return kExitAnotherCopy;
  }
  PosixClock clock;
  const std::optional<UserInterface> ui = ChooseUserInterface(line, clock, reason);
  if (!ui) return Fail(reason);
  LogFile log;
  if (line.log) {
    // Opened only after the interface is chosen; a log that cannot be opened also ends through
    // Fail.
    if (!log.Open(*line.log)) return Fail("cannot open log file " + *line.log);
    log.Write(LogHeading(words, ComputerName()));
  }

  PosixFiles files(machine);
  PosixShell shell(machine);
  PosixProcesses processes;
  // Made after the toolkit, so it is gone (and detached) before the toolkit goes.
  PosixSockets sockets;
  sockets.AttachToolkit(ui->toolkit.get());
  PosixSystemQuery system_query(machine);

  Launcher* running = nullptr;
  // The registry may report problems before the launcher exists; running stays null until it is
  // set below, and such problems are dropped.
  RegistryStore registry(machine + "/HKLM.reg", [&running](const std::string& problem) {
    if (running) running->trace.Line(problem);
  });
  Launcher launcher(Platform{registry, files, clock, shell, *ui->toolkit, sockets, processes,
                             system_query, *ui->window_list});
  running = &launcher;
  launcher.nobody_at_screen = ui->nobody_at_screen;
  processes.SetNote([&launcher](const std::string& note) { launcher.trace.Aside(note); });
  if (log.is_open()) {
    // The launcher is declared after log, so it is destroyed first and this lambda never outlives
    // the log it writes to.
    launcher.trace.SetLog([&log](const std::string& trace_line) { log.Write(trace_line); });
  }
  launcher.handoff.setup_arguments = line.setup_arguments;
  // Arranged before MainProgram, so the chosen language and the unattended start apply when the
  // main form first appears.
  ArrangeScriptedStart(launcher, line.language, line.unattended);
  const ExitStatus own = MainProgram(launcher);
  // An exit status holds one byte here.
  const ExitCode code = ChooseExitCode(own, launcher.handoff.setup_exit_code, true);
  // Traced before returning, so the final code also reaches the log file.
  launcher.trace.Line(code.trace_line);
  return static_cast<int>(code.value);
}

}  // namespace olma
