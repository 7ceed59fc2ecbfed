#include "net/request_transfer.h"

#include <algorithm>
#include <string>

#include "core/launcher.h"
#include "core/text.h"
#include "net/send_error_trace.h"
#include "ui/trace.h"

namespace olma {
namespace {

// Lets window messages run until the tick has passed the deadline or arrived() holds,
// sleeping in the toolkit's wait meanwhile; the first round comes before the first test.
template <typename Arrived>
void LetMessagesRun(Launcher& launcher, std::int64_t deadline, Arrived arrived) {
  Clock& clock = launcher.platform.clock;
  do {
    const std::int64_t left = deadline - clock.TickMs() + 1;
    launcher.platform.toolkit.WaitEvents(static_cast<int>(std::max<std::int64_t>(left, 0)));
  } while (!arrived() && clock.TickMs() <= deadline);
}

bool Never() {
  return false;
}

// A pending error on the connection is only traced.
void TracePendingError(Launcher& launcher) {
  std::int32_t error = 0;
  int length = sizeof error;
  const int result = launcher.platform.sockets.getsockopt(
      launcher.net.connection_socket, SocketLevel::kSocket, SocketOption::kError, &error, &length);
  if (result != 0 || error != 0) {
    launcher.trace.Line("SO_ERROR" + NumberText(result) + ";" + NumberText(error));
  }
}

// One attempt: sends until everything has gone out; the count sent, or -1 on failure.
int SendAttempt(Launcher& launcher, SocketHandle socket, std::string& data) {
  const int length = static_cast<int>(data.size());
  int sent = 0;
  while (true) {
    const int result = launcher.platform.sockets.send(socket, data.data(),
                                                      static_cast<int>(data.size()), kMsgDontRoute);
    // A send that moves nothing counts as failed, so the attempt cannot go round forever.
    if (result == kSocketError || result == 0) {
      TraceSendError(launcher);
      return kSocketError;
    }
    sent += result;
    data.erase(0, static_cast<std::size_t>(result));
    if (sent == length) return sent;
  }
}

}  // namespace

int SendWithRetry(Launcher& launcher, SocketHandle socket, std::string& data) {
  TracePendingError(launcher);
  int failed_attempts = 0;
  int attempt_length = 0;
  int sent = 0;
  while (true) {
    attempt_length = static_cast<int>(data.size());
    sent = SendAttempt(launcher, socket, data);
    if (sent == attempt_length) break;
    // A connection that keeps refusing is not tried for ever: the exchange then fails.
    if (++failed_attempts >= kMaxFailedSendAttempts) break;
    LetMessagesRun(launcher, launcher.platform.clock.TickMs() + kSendRetryPauseMs, Never);
  }
  if (failed_attempts >= kMaxFailedSendAttempts) {
    launcher.trace.Line("*** WS_WINSOCK_ERROR *** Sending:;" + NumberText(failed_attempts) +
                        "; Times to Winsock. ");
    launcher.trace.Line(" Transfer OK Packet Len=" + NumberText(attempt_length) +
                        " Sended=" + NumberText(sent));
  }
  // A pause of 0 lets messages run until the tick next moves.
  const std::int64_t pause_end =
      launcher.platform.clock.TickMs() + launcher.net.inter_packet_pause_ms;
  if (launcher.platform.clock.TickMs() <= pause_end) LetMessagesRun(launcher, pause_end, Never);
  return sent;
}

int WaitForAnswer(Launcher& launcher, SocketHandle socket) {
  NetState& net = launcher.net;
  Clock& clock = launcher.platform.clock;
  const int timeout_ms = launcher.settings.answer_timeout_ms;
  const std::int64_t deadline = clock.TickMs() + timeout_ms;
  // TCP is a stream: an answer may come in several reads, all within the same time.
  int received = 0;
  bool timed_out = false;
  while (true) {
    if (!net.data_arrived) LetMessagesRun(launcher, deadline, [&net] { return net.data_arrived; });
    if (!net.data_arrived) {
      timed_out = true;
      break;
    }
    const int got =
        launcher.platform.sockets.recv(socket, net.receive_buffer.data() + received,
                                       static_cast<int>(net.receive_buffer.size()) - received, 0);
    net.data_arrived = false;
    // A stale notification finds nothing to read: the rest may still come in time.
    if (got == kSocketError && received > 0 &&
        launcher.platform.sockets.WSAGetLastError() == kWsaEwouldblock) {
      continue;
    }
    if (got <= 0) break;
    received += got;
    if (received >= static_cast<int>(kStatusAnswerSize) ||
        received == static_cast<int>(net.receive_buffer.size())) {
      break;
    }
  }
  if (timed_out && received == 0) {
    launcher.trace.Line("Keine Daten eingelesen:" + std::string(kTraceSeparator) +
                        NumberText(deadline - clock.TickMs()) + std::string(kTraceSeparator) +
                        "Timeout=" + NumberText(timeout_ms));
  } else if (timed_out) {
    launcher.trace.Line("Answer incomplete:" + NumberText(received) + " bytes" +
                        std::string(kTraceSeparator) + "Timeout=" + NumberText(timeout_ms));
  }
  if (received == 0) return 0;
  const std::uint16_t answer_code =
      static_cast<std::uint16_t>(net.receive_buffer[0] | (net.receive_buffer[1] << 8));
  if (answer_code == kStatusAnswerCode && received >= static_cast<int>(kStatusAnswerSize)) {
    std::copy_n(net.receive_buffer.begin(), kStatusAnswerSize, net.status_record.bytes.begin());
  }
  return received;
}

bool TransferRequest(Launcher& launcher, SocketHandle socket) {
  NetState& net = launcher.net;
  if (net.transfer_done) return false;
  std::string request(kStatusRequest.begin(), kStatusRequest.end());
  // When the request never went out there is no answer to wait for.
  const int sent = SendWithRetry(launcher, socket, request);
  const int received = sent == kSocketError ? 0 : WaitForAnswer(launcher, socket);
  const bool bad = StatusAnswerIsBad(received, net.status_record);
  if (bad) net.transfer_done = true;
  return bad;
}

}  // namespace olma
