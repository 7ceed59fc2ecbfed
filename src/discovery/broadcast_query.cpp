/*
 * Runs one UDP broadcast exchange for a named host: the request leaves a local address from the
 * send port for the broadcast address's host port, and the first datagram reaching that address's
 * answer port is returned. Exchange bundles the sockets, the trace level, the notification window
 * and the clock for every step. The order is fixed: create both sockets, set options, bind,
 * connect, select notifications, send, let a settling time pass, wait in the receive window, then
 * shut down, drain, deselect, close and clean up.
 */
#include "discovery/broadcast_query.h"

#include <cstdio>
#include <vector>

#include "core/launcher.h"
#include "core/text.h"
#include "discovery/discovery_packet.h"
#include "net/socket_session.h"
#include "net/winsock_error_text.h"

namespace olma {
namespace {

constexpr std::string_view kBroadcastAddress = "255.255.255.255";

// One exchange's sockets and what it needs to trace their calls.
class Exchange {
 public:
  // Detail lines come only above trace level 5; the notification window is frm2's.
  explicit Exchange(Launcher& launcher)
      : launcher_(launcher),
        sockets_(launcher.platform.sockets),
        detailed_(launcher.settings.trace_level > 5),
        window_(launcher.platform.toolkit.Handle(launcher.forms.frm2)) {}

  Sockets& sockets() { return sockets_; }
  bool detailed() const { return detailed_; }
  WindowHandle window() const { return window_; }

  // Reads the last error at the moment of the call, so it must come right after the socket call it
  // describes.
  std::string ErrorText() { return WinsockErrorText(sockets_.WSAGetLastError()); }

  // A call's lines: the detail line (result, label, error text) above trace level 5, the
  // error line whenever the call failed. An empty label writes no detail line.
  void TraceCall(std::int64_t result, std::string_view label, std::string_view error_label) {
    const std::string text = ErrorText();
    if (detailed_ && !label.empty())
      launcher_.trace.Line(NumberText(result) + std::string(label) + text);
    // A negative result, as the socket calls give on failure, adds the error line even at low
    // trace levels.
    if (result < 0) launcher_.trace.Line(std::string(error_label) + text);
  }

  // Creates a datagram socket; kInvalidSocket after tracing the failure.
  SocketHandle Create(std::string_view label, std::string_view error_label) {
    const SocketHandle socket =
        sockets_.socket(AddressFamily::kInet, SocketType::kDatagram, SocketProtocol::kUdp);
    const std::string text = ErrorText();
    if (detailed_) launcher_.trace.Line(std::string(label) + text + NumberText(socket));
    if (socket == kInvalidSocket) {
      launcher_.trace.Line(std::string(error_label) + text + " Function aborted");
    }
    return socket;
  }

  void Detail(const std::string& line) {
    if (detailed_) launcher_.trace.Line(line);
  }

  std::int64_t Now() { return launcher_.platform.clock.TickMs(); }
  bool Passed(std::int64_t deadline) { return Now() > deadline; }
  // Sleeps in the toolkit, processing messages, until something happens or the tick passes
  // the deadline.
  void LetMessagesRun(std::int64_t deadline) {
    // One more than the time left, so the wait reaches past the deadline; deadline 1000 at tick
    // 990 waits 11 ms, and a passed deadline waits 0.
    const std::int64_t left = deadline - Now() + 1;
    launcher_.platform.toolkit.WaitEvents(static_cast<int>(left > 0 ? left : 0));
  }

 private:
  Launcher& launcher_;
  Sockets& sockets_;
  bool detailed_;
  WindowHandle window_;
};

SocketAddress Address(Sockets& sockets, std::string_view dotted, std::uint16_t port) {
  SocketAddress address;
  address.address = sockets.inet_addr(dotted);
  // The port goes to network byte order; the address comes from inet_addr on the dotted text.
  address.port = HostToNetwork16(port);
  return address;
}

// The datagram as the trace shows it: printable characters as they are, other bytes as
// \xNN, so that a host's bytes cannot break the line or reach a terminal raw.
std::string Printable(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a literal \x in the data cannot pass for an escape; a
    // newline shows as \x0A.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  return text;
}

// Two reads per turn, the second counting, until one finds nothing or the time is up.
void Drain(Exchange& exchange, SocketHandle socket) {
  // The first read's result is thrown away; the loop ends when the second finds nothing or fails,
  // or when the 100 ms are up.
  const std::int64_t deadline = exchange.Now() + kDrainMs;
  while (true) {
    std::vector<char> buffer(kAnswerBufferSize);
    exchange.sockets().recv(socket, buffer.data(), kAnswerBufferSize, 0);
    const int n = exchange.sockets().recv(socket, buffer.data(), kAnswerBufferSize, 0);
    if (n < 1 || exchange.Passed(deadline)) return;
    exchange.LetMessagesRun(deadline);
  }
}

}  // namespace

std::string BroadcastQuery(Launcher& launcher, const std::string& local, const std::string& name) {
  OpenWinsock(launcher);
  Exchange exchange(launcher);
  Sockets& sockets = exchange.sockets();
  exchange.Detail("find: " + name + " via IP: " + local + ",");
  exchange.Detail(local + "===>" + name + ",");

  const std::string request = BuildDiscoveryRequest(name);
  const SocketAddress destination = Address(sockets, kBroadcastAddress, kDiscoveryHostPort);
  // Both local ends share the address and differ only in port: 1909 to send from, 1911 to receive
  // on.
  const SocketAddress out_end = Address(sockets, local, kDiscoverySendPort);
  const SocketAddress in_end = Address(sockets, local, kDiscoveryAnswerPort);

  const SocketHandle s_out = exchange.Create("s_out socket:::", "s_out socket Error:::");
  if (s_out == kInvalidSocket) return std::string(kNoAnswer);
  const SocketHandle s_in = exchange.Create("s_in socket:::", "s_in1 socket Error:::");
  if (s_in == kInvalidSocket) {
    sockets.closesocket(s_out);
    return std::string(kNoAnswer);
  }

  const std::int32_t on = 1;
  exchange.TraceCall(
      sockets.setsockopt(s_out, SocketLevel::kSocket, SocketOption::kExclusiveAddrUse, &on,
                         sizeof on),
      "s_out  setsockopt:::", "s_out  setsockopt with  SO_EXCLUSIVEADDRUSE error:::");
  exchange.TraceCall(sockets.setsockopt(s_in, SocketLevel::kSocket, SocketOption::kExclusiveAddrUse,
                                        &on, sizeof on),
                     "s_in  setsockopt:::", "s_in1  setsockopt with  SO_EXCLUSIVEADDRUSE error:::");
  // Without permission no system lets a datagram go to the broadcast address.
  exchange.TraceCall(
      sockets.setsockopt(s_out, SocketLevel::kSocket, SocketOption::kBroadcast, &on, sizeof on),
      "s_out  setsockopt SO_BROADCAST:::", "s_out  setsockopt with  SO_BROADCAST error:::");

  // Failures of binding, connecting and selecting are traced but never stop the exchange.
  exchange.TraceCall(sockets.bind(s_in, in_end), "s_in bind:::", "s_in1 bind error:::");
  exchange.TraceCall(sockets.bind(s_out, out_end), "S_out bind:::", "s_out bind error:::");
  // Connecting the datagram socket fixes its destination, which lets send be used without an
  // address.
  exchange.TraceCall(sockets.connect(s_out, destination),
                     "sout Connect:::", "s_out connect error:::");

  // Selection makes both sockets non-blocking; frm2 ignores the notifications.
  exchange.TraceCall(
      sockets.WSAAsyncSelect(s_out, exchange.window(), kSocketNotifyMessage, kAllNetworkEvents),
      "s_out WSAAsyncSelect:::", "s_out WSAAsyncSelec error:::");
  // The empty label leaves out the detail line for s_in; its error line still comes.
  exchange.TraceCall(
      sockets.WSAAsyncSelect(s_in, exchange.window(), kSocketNotifyMessage, kAllNetworkEvents), "",
      "s_in1 WSAAsyncSelec error:::");

  exchange.TraceCall(
      sockets.send(s_out, request.data(), static_cast<int>(request.size()), kMsgDontRoute),
      "sout Send:::", "s_out send error:::");

  // For the 100 ms settling time messages run, and any blocking call still pending is cancelled
  // before the next wait.
  const std::int64_t settle_deadline = exchange.Now() + kSettleMs;
  while (true) {
    exchange.LetMessagesRun(settle_deadline);
    if (exchange.Passed(settle_deadline)) break;
    if (sockets.WSAIsBlocking()) sockets.WSACancelBlockingCall();
  }
  sockets.shutdown(s_out, ShutdownHow::kSend);
  sockets.shutdown(s_in, ShutdownHow::kSend);

  // The receive window of 500 ms ends at the first datagram with at least one byte; an empty read
  // or an error keeps waiting.
  const std::int64_t receive_deadline = exchange.Now() + kReceiveWindowMs;
  std::vector<char> buffer;
  int n = 0;
  while (true) {
    buffer.assign(kAnswerBufferSize, '\0');
    n = sockets.recv(s_in, buffer.data(), kAnswerBufferSize, 0);
    if (n > 0) {
      exchange.Detail(NumberText(n) + "s_in Recv:::" + exchange.ErrorText());
      exchange.Detail("IN: " + Printable(std::string_view(buffer.data(), n)));
    }
    if (exchange.Passed(receive_deadline) || n > 0) break;
    exchange.LetMessagesRun(receive_deadline);
  }

  // Each socket is shut down and then drained, so datagrams still queued are read and thrown away
  // before closing.
  sockets.shutdown(s_in, ShutdownHow::kBoth);
  Drain(exchange, s_in);
  sockets.shutdown(s_out, ShutdownHow::kBoth);
  Drain(exchange, s_out);

  // An event mask of 0 ends the window notifications before the sockets close.
  exchange.TraceCall(sockets.WSAAsyncSelect(s_out, exchange.window(), kSocketNotifyMessage, 0),
                     "s_out WSAAsyncSelect:::", "s_out WSAAsyncSelec error:::");
  exchange.TraceCall(sockets.WSAAsyncSelect(s_in, exchange.window(), kSocketNotifyMessage, 0), "",
                     "s_in1 WSAAsyncSelec error:::");
  sockets.closesocket(s_out);
  sockets.closesocket(s_in);
  sockets.WSACleanup();
  exchange.Detail(">> Ready");

  // n is the last read's count, so the datagram returns byte for byte, zero bytes included.
  if (n > 0) return std::string(buffer.data(), n);
  return std::string(kNoAnswer);
}

}  // namespace olma
