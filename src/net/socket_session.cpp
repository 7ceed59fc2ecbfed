/*
 * Starts and stops Windows Sockets for the launcher and opens the TCP connection to the host.
 * OpenWinsock has to succeed before ConnectToHost is called. ConnectToHost builds the address,
 * makes the socket and sets its linger and transfer time-outs. It then connects and selects window
 * notifications in the order that the ConnectMode asks for. Any failure after the socket exists
 * goes through Abandon, which closes the socket before -1 is returned. CloseConnection undoes both
 * steps: it closes launcher.net.connection_socket, releases Windows Sockets and clears the
 * winsock_started flag that OpenWinsock sets.
 */
#include "net/socket_session.h"

#include "core/launcher.h"
#include "core/text.h"

namespace olma {
namespace {

// With linger switched on, a close may wait up to this many seconds for data not yet sent;
// ConnectToHost passes it to SetLingerOption with on set to 1.
constexpr std::uint16_t kLingerSeconds = 10;
// Used as both the send and the receive time-out, in milliseconds.
constexpr std::int32_t kTransferTimeoutMs = 10;
// How many times CloseConnection asks whether a blocking call is running, cancelling it each time
// one is.
constexpr int kBlockingChecks = 4;

void TraceProvider(Launcher& launcher, const WsaData& data) {
  Trace& trace = launcher.trace;
  // The version word holds the major number in its low byte and the minor number in its high byte,
  // so they are traced in that order.
  trace.Line("Requestet WinSockVersion:" + NumberText(kWinsockVersion22 & 0xFF) + "," +
             NumberText(kWinsockVersion22 >> 8));
  trace.Line("wVersion=" + NumberText(data.version) + ",");
  trace.Line("wHighVersion=" + NumberText(data.high_version) + ",");
  trace.Line("If wVersion == 257 then everything is OK");
  trace.Line("szDescription=" + data.description);
  trace.Line("szSystemStatus=" + data.system_status);
  trace.Line("iMaxSockets=" + NumberText(data.max_sockets) + ",");
  trace.Line("iMaxUdpDg=" + NumberText(data.max_udp_datagram));
}

// Gives up a socket that will not be returned; only real handles are closed.
SocketHandle Abandon(Sockets& sockets, SocketHandle socket) {
  // Only positive handles are passed to closesocket. The return value lets a caller hand back its
  // failure value in a single statement.
  if (socket > 0) sockets.closesocket(socket);
  return kInvalidSocket;
}

// Posts every network event of the socket to the window as kSocketNotifyMessage; returns 0 on
// success.
int Select(Sockets& sockets, SocketHandle socket, WindowHandle window) {
  return sockets.WSAAsyncSelect(socket, window, kSocketNotifyMessage, kAllNetworkEvents);
}

}  // namespace

bool OpenWinsock(Launcher& launcher) {
  WsaData data;
  // A non-zero result means Windows Sockets did not start. The flag records the outcome either
  // way.
  if (launcher.platform.sockets.WSAStartup(kWinsockVersion22, data) != 0) {
    launcher.net.winsock_started = false;
    return false;
  }
  launcher.net.winsock_started = true;
  // The provider's data goes to the trace only at trace levels above 4.
  if (launcher.settings.trace_level > 4) TraceProvider(launcher, data);
  return true;
}

SocketHandle ConnectToHost(Launcher& launcher, const std::string& address, std::uint16_t port,
                           WindowHandle window, ConnectMode mode) {
  Sockets& sockets = launcher.platform.sockets;
  SocketAddress target;
  target.port = HostToNetwork16(port);
  // Port 65535 reads as -1 in network order and is taken for a failure.
  if (static_cast<std::int16_t>(target.port) == -1) return kInvalidSocket;
  target.address = sockets.inet_addr(address);
  if (target.address == kInaddrNone) return kInvalidSocket;

  const SocketHandle socket =
      sockets.socket(AddressFamily::kInet, SocketType::kStream, SocketProtocol::kTcp);
  if (socket == kInvalidSocket) return kInvalidSocket;
  // Linger is set before connecting. If it cannot be set, the socket is closed and -1 is returned.
  if (SetLingerOption(launcher, socket, 1, kLingerSeconds) == kSocketError)
    return Abandon(sockets, socket);
  // The results of the two time-out settings are not checked, so a failure there does not stop the
  // connection.
  sockets.setsockopt(socket, SocketLevel::kSocket, SocketOption::kSendTimeout, &kTransferTimeoutMs,
                     sizeof kTransferTimeoutMs);
  sockets.setsockopt(socket, SocketLevel::kSocket, SocketOption::kReceiveTimeout,
                     &kTransferTimeoutMs, sizeof kTransferTimeoutMs);

  if (mode == ConnectMode::kSynchronous) {
    if (sockets.connect(socket, target) != 0) return Abandon(sockets, socket);
    // A blocking connect has already finished here. Notifications are selected only when a window
    // was given.
    if (window != 0 && Select(sockets, socket, window) != 0) return Abandon(sockets, socket);
  } else {
    // Notifications are selected before connecting so that the FD_CONNECT for this socket reaches
    // the window.
    if (Select(sockets, socket, window) != 0) return Abandon(sockets, socket);
    // Non-blocking now: the connection can only be pending.
    if (sockets.connect(socket, target) != kSocketError) return Abandon(sockets, socket);
  }
  return socket;
}

int SetLingerOption(Launcher& launcher, SocketHandle socket, std::uint16_t on,
                    std::uint16_t seconds) {
  Sockets& sockets = launcher.platform.sockets;
  // on is the linger switch and seconds the time-out; ConnectToHost passes 1 and kLingerSeconds.
  SocketLinger record{on, seconds};
  if (sockets.setsockopt(socket, SocketLevel::kSocket, SocketOption::kLinger, &record,
                         sizeof record) != 0) {
    launcher.trace.Line("Error setting linger info: " + std::to_string(sockets.WSAGetLastError()));
    return kSocketError;
  }
  // The option is read back into the same record. Only whether the read succeeds decides the
  // result; the values read are not compared.
  int length = sizeof record;
  if (sockets.getsockopt(socket, SocketLevel::kSocket, SocketOption::kLinger, &record, &length) !=
      0) {
    launcher.trace.Line("Error getting linger info: " + std::to_string(sockets.WSAGetLastError()));
    return kSocketError;
  }
  return 0;
}

void CloseConnection(Launcher& launcher) {
  Sockets& sockets = launcher.platform.sockets;
  NetState& net = launcher.net;
  const std::int64_t start = launcher.platform.clock.TickMs();
  // Each of the four rounds cancels a blocking call if one is running.
  for (int check = 0; check < kBlockingChecks; ++check) {
    if (sockets.WSAIsBlocking()) sockets.WSACancelBlockingCall();
  }

  // Both closes use the same handle and both return values are traced. The handle is cleared only
  // after both calls.
  const int first_close = sockets.closesocket(net.connection_socket);
  const int second_close = sockets.closesocket(net.connection_socket);
  launcher.trace.Line("CloseSocket Ret:" + NumberText(first_close) +
                      " Ret:" + NumberText(second_close));
  // A closed handle is forgotten, so that a later close can never reach a socket that
  // has since been given the same number.
  net.connection_socket = kInvalidSocket;

  // Each successful WSAStartup is matched by its own WSACleanup, so the second call releases one
  // more start when OpenWinsock ran more than once.
  const int first_cleanup = sockets.WSACleanup();
  const int second_cleanup = sockets.WSACleanup();
  launcher.trace.Line("~WSACleanup Ret:" + NumberText(first_cleanup) +
                      " Ret:" + NumberText(second_cleanup));
  launcher.trace.Line("Close Connection beendet " +
                      std::to_string(launcher.platform.clock.TickMs() - start) + " ms");
  // The flag is cleared whatever the cleanup calls returned.
  net.winsock_started = false;
}

}  // namespace olma
