/*
 * Writes the last Windows Sockets error code to the trace, adds a send-specific explanation when
 * one exists, and hands the code back.
 */
#include "net/send_error_trace.h"

#include <string>

#include "core/launcher.h"
#include "core/text.h"
#include "net/winsock_error_text.h"

namespace olma {

int TraceSendError(Launcher& launcher) {
  const int code = launcher.platform.sockets.WSAGetLastError();
  launcher.trace.Line("*** WINSOCK_ERROR *** :" + NumberText(code) + ",");
  if (const auto explanation = SendErrorExplanation(code)) {
    launcher.trace.Line(std::string(*explanation));
  }
  return code;
}

}  // namespace olma
