#include "handoff/run_program.h"

#include <algorithm>
#include <cstdint>

#include "core/launcher.h"
#include "core/text.h"

namespace olma {
namespace {

constexpr std::int64_t kHideDelayMs = 2000;
// The longest sleep on the process before the exit code is read again.
constexpr int kWaitSliceMs = 1000;
constexpr char kFailureCaption[] = "Setup";

struct ProcessState {
  bool ended = true;
  std::uint32_t exit_code = 0;
};

// Whether the process has ended is read before its exit code, so that an end between the two
// reads is never taken for a program still running.
ProcessState ReadState(Processes& processes, ProcessHandle process) {
  ProcessState state;
  state.ended = processes.HasEnded(process);
  state.exit_code = processes.ExitCode(process).value_or(0);
  return state;
}

// Input, timers and messages are handled the moment they arrive; in between, the wait sleeps
// instead of spinning, so the delay costs no processor time.
void ProcessEventsUntil(Launcher& launcher, std::int64_t mark) {
  Clock& clock = launcher.platform.clock;
  for (std::int64_t now = clock.TickMs(); now <= mark; now = clock.TickMs()) {
    launcher.platform.toolkit.WaitEvents(
        static_cast<int>(std::min<std::int64_t>(mark - now + 1, kWaitSliceMs)));
  }
}

}  // namespace

std::optional<std::uint32_t> RunProgram(Launcher& launcher, const std::string& command_line,
                                        int hide_flag, Form& form) {
  Toolkit& toolkit = launcher.platform.toolkit;
  Processes& processes = launcher.platform.processes;
  Trace& trace = launcher.trace;

  trace.Part("Start==> " + command_line + " Return==>");
  const ProcessHandle process = processes.Start(command_line);
  std::string failure;
  if (process == 0) {
    failure = "Could not start: " + command_line;
    trace.Part("Fails" + std::string(kTraceSeparator));
    toolkit.MessageBox(failure, kFailureCaption, MessageBoxButtons::kOk);
  } else {
    trace.Part("OK" + std::string(kTraceSeparator));
  }

  ProcessState state = ReadState(processes, process);
  if (hide_flag == 1 && failure.empty()) {
    ProcessEventsUntil(launcher, launcher.platform.clock.TickMs() + kHideDelayMs);
    toolkit.HideForm(form);
  }

  // A program may itself end with the still-active code: its end, not the code, counts.
  EventSource* end_event = processes.EndEvent(process);
  if (end_event) toolkit.AddEventSource(*end_event);
  while (state.exit_code == kStillActive && !state.ended) {
    toolkit.WaitEvents(kWaitSliceMs);
    toolkit.DoEvents();
    state = ReadState(processes, process);
  }
  if (end_event) toolkit.RemoveEventSource(*end_event);
  processes.Close(process);

  trace.Line(" Finished ==>" + NumberText(state.exit_code));
  if (process == 0) return std::nullopt;
  return state.exit_code;
}

}  // namespace olma
