#include "app/run_launcher.h"

#include <fstream>
#include <iostream>
#include <memory>

#include "app/command_line.h"
#include "app/win32/console_end.h"
#include "app/win32/parent_console.h"
#include "app/win32/system_dlls_only.h"
#include "core/launcher.h"
#include "core/main_loop.h"
#include "discovery/answer_rule.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_firewall.h"
#include "platform/win32/win32_processes.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_sockets.h"
#include "platform/win32/win32_system_query.h"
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

int RunLauncher(int argc, char** argv) {
  LoadSystemDllsOnly();
  const auto parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  const CommandLine* line = std::get_if<CommandLine>(&parsed);
  // A windowed program has nowhere to write unless it borrows its starter's console.
  if (!line || line->help || line->version || !WantsWindows(line->ui)) UseParentConsole();
  if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
    return Fail(error->reason + " (olma-setup --help shows the options)");
  }
  if (line->help) {
    std::cout << UsageText();
    return 0;
  }
  if (line->version) {
    std::cout << VersionText();
    return 0;
  }
  // The real registry and system are used: a machine folder has nothing to stand for.
  std::ofstream log;
  if (line->log) {
    log.open(*line->log, std::ios::app);
    if (!log) return Fail("cannot open log file " + *line->log);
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
  Win32Firewall firewall;

  Launcher launcher(Platform{registry, files, clock, shell, *toolkit, sockets, processes,
                             system_query, window_list});
  launcher.platform.firewall = &firewall;
  // The rule for the host answers goes on every way out of the run.
  const AnswerPortCloser answer_port_closer(launcher);
  const RuleRemovalOnConsoleEnd console_end(firewall);
  launcher.nobody_at_screen = ui == UiChoice::kNone;
  if (log.is_open()) {
    launcher.trace.SetLog([&log](const std::string& trace_line) {
      log << trace_line << '\n' << std::flush;
    });
  }
  ArrangeScriptedStart(launcher, line->language, line->unattended);
  return MainProgram(launcher);
}

}  // namespace olma
