#include "app/run_launcher.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "app/command_line.h"
#include "app/log_file.h"
#include "app/win32/parent_console.h"
#include "app/win32/report_box.h"
#include "app/win32/unicode_console.h"
#include "core/exit_code.h"
#include "core/launcher.h"
#include "core/main_loop.h"
#include "platform/common/passive_toolkit.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_instance_lock.h"
#include "platform/win32/win32_processes.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_sockets.h"
#include "platform/win32/win32_system_query.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_toolkit.h"
#include "platform/win32/win32_window_list.h"
#include "ui/scripted_start.h"

namespace olma {
namespace {

int Fail(const std::string& reason) {
  std::cerr << "olma-setup: " << reason << "\n";
  return kExitWrongCommandLine;
}

// On Windows the person's place is the desktop: auto means the windows.
bool WantsWindows(UiChoice choice) {
  return choice == UiChoice::kAuto || choice == UiChoice::kGui;
}

std::unique_ptr<Toolkit> MakeHeadless(const CommandLine& line, UiChoice ui, Clock& clock) {
  HeadlessOptions options;
  options.mode = ui == UiChoice::kConsole ? HeadlessMode::kConsole : HeadlessMode::kNone;
  options.answers = line.answers;
  options.close_main_form_when_idle = !line.unattended;
  options.input_fd = 0;
  return std::make_unique<HeadlessToolkit>(options, clock, std::cout, std::cerr);
}

// The windows where they can be made; auto falls back to nobody at the screen where they
// cannot (a session without a desktop), as it would on a computer without a display.
std::unique_ptr<Toolkit> MakeToolkit(const CommandLine& line, Clock& clock, UiChoice& ui,
                                     std::string& reason) {
  ui = line.ui;
  if (!WantsWindows(ui)) return MakeHeadless(line, ui, clock);
  auto windows = std::make_unique<Win32Toolkit>();
  if (windows->usable()) {
    ui = UiChoice::kGui;
    if (line.passive) return std::make_unique<PassiveToolkit>(std::move(windows), std::cerr);
    return windows;
  }
  if (ui == UiChoice::kGui) {
    reason = "--ui gui: no window can be made in this session; use console or none";
    return nullptr;
  }
  windows.reset();
  UseParentConsole();
  ui = UiChoice::kNone;
  return MakeHeadless(line, ui, clock);
}

}  // namespace

// The arguments the C runtime gives are in the ANSI code page: the wide command line is
// read instead, so that a path outside that code page arrives whole.
int RunLauncher(int, char**) {
  WriteStandardStreamsAsUnicode();
  const std::vector<std::string> words = WideCommandLine();
  const auto parsed = ParseCommandLine(
      words.empty() ? words : std::vector<std::string>(words.begin() + 1, words.end()));
  const CommandLine* line = std::get_if<CommandLine>(&parsed);
  // A windowed program has nowhere to write unless it borrows its starter's console; started
  // without one (from Explorer, a shortcut, a distribution tool), it answers in a box.
  bool has_console = false;
  if (!line || line->help || line->version || !WantsWindows(line->ui)) {
    has_console = UseParentConsole();
  }
  if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
    const std::string reason = error->reason + " (olma-setup /? shows the options)";
    if (!has_console) ShowReportBox(reason, true);
    return Fail(reason);
  }
  if (line->help) {
    if (!has_console) ShowReportBox(UsageBoxText(), false);
    std::cout << UsageText();
    return 0;
  }
  if (line->version) {
    std::cout << VersionText();
    return 0;
  }
  // The real registry and system are used: a machine folder has nothing to stand for.
  LogFile log;
  if (line->log) {
    if (!log.Open(std::filesystem::path(Wide(*line->log)))) {
      return Fail("cannot open log file " + *line->log);
    }
    log.Write(LogHeading(words, ComputerName()));
  }

  const Win32InstanceLock one_copy;
  if (one_copy.TakenByAnother()) {
    BringRunningMainFormToFront();
    UseParentConsole();
    std::cerr << "olma-setup: " << kAnotherCopyText << "\n";
    return kExitAnotherCopy;
  }

  // First: it starts COM on this thread, which the shell's calls also use.
  Win32SystemQuery system_query;
  Win32Clock clock;
  Win32Files files;
  Win32Shell shell;
  Win32Registry registry;
  UiChoice ui = line->ui;
  std::string reason;
  const std::unique_ptr<Toolkit> toolkit = MakeToolkit(*line, clock, ui, reason);
  if (!toolkit) {
    UseParentConsole();
    return Fail(reason);
  }
  // Notifications go to the forms' own windows, which the toolkit gives them.
  Win32Sockets sockets;
  Win32Processes processes;
  // The product's windows are on the desktop, whatever the launcher shows its forms on.
  Win32WindowList window_list;

  Launcher launcher(Platform{registry, files, clock, shell, *toolkit, sockets, processes,
                             system_query, window_list});
  launcher.nobody_at_screen = ui == UiChoice::kNone || line->passive;
  if (log.is_open()) {
    launcher.trace.SetLog([&log](const std::string& trace_line) { log.Write(trace_line); });
  }
  launcher.handoff.setup_arguments = line->setup_arguments;
  ArrangeScriptedStart(launcher, line->language, line->unattended);
  const ExitStatus own = MainProgram(launcher);
  // An exit code holds 32 bits here: the setup program's passes on whole.
  const ExitCode code = ChooseExitCode(own, launcher.handoff.setup_exit_code, false);
  launcher.trace.Line(code.trace_line);
  return static_cast<int>(code.value);
}

}  // namespace olma
