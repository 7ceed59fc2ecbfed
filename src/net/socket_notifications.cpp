/*
 * Handles the main form's socket notification messages: a read event sets the flag that the answer
 * wait polls, and other events are traced.
 */
#include "net/socket_notifications.h"

#include <string>
#include <string_view>

#include "core/launcher.h"
#include "core/text.h"
#include "net/socket_session.h"

namespace olma {
namespace {

void TraceEvent(Launcher& launcher, std::uintptr_t socket, std::string_view event) {
  launcher.trace.Line("Auf sockel:" + NumberText(static_cast<std::int64_t>(socket)) + " wurde " +
                      std::string(event) + " gesendet");
}

}  // namespace

void frm1_Message(Launcher& launcher, WindowHandle window, std::uint32_t message,
                  std::uintptr_t wparam, std::intptr_t lparam) {
  // Any other window message passes through untouched.
  if (message != kSocketNotifyMessage) return;
  // The error code in the high half is not looked at.
  const long events = SelectEvent(lparam);
  bool general_line = true;
  if (events & kFdRead) {
    // WaitForAnswer waits on this flag and clears it after each receive.
    launcher.net.data_arrived = true;
    general_line = false;
  }
  // Only read and write events suppress the general line. Any other event mix, such as FD_CLOSE
  // alone, gets its own trace line and the raw-values line as well.
  if (events & kFdWrite) general_line = false;
  if (events & kFdOob) TraceEvent(launcher, wparam, "FD_OOB");
  if (events & kFdAccept) TraceEvent(launcher, wparam, "FD_ACCEPT");
  if (events & kFdConnect) TraceEvent(launcher, wparam, "FD_Connect");
  if (events & kFdClose) TraceEvent(launcher, wparam, "FD_CLOSE");
  if (general_line) {
    launcher.trace.Line("Message 1025 kam" + NumberText(window) + NumberText(message) +
                        NumberText(static_cast<std::int64_t>(wparam)) + NumberText(lparam));
  }
}

}  // namespace olma
