/*
 * Checks the socket session functions against the fake socket layer and real loopback listeners.
 * OpenWinsock sets winsock_started and traces the provider data; after a failed start it clears
 * the flag and traces nothing. CloseConnection closes and cleans up twice each, tracing both
 * return codes, then resets winsock_started and connection_socket. ConnectToHost turns down
 * unusable addresses before any socket exists. It closes its socket when a connect fails, and it
 * sets linger and timeouts. In asynchronous mode it needs a window to report FD_Connect to.
 */
#include "net/socket_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/net_test_launcher.h"
#include "platform/loopback.h"

namespace olma {
namespace {

using testing::AcceptWithin;
using testing::ClosedLoopbackPort;
using testing::Fd;
using testing::ListenOnLoopback;
using testing::NetTestLauncher;
using testing::SendAll;

TEST(OpenWinsock, TracesTheProviderData) {
  NetTestLauncher t;
  ASSERT_TRUE(OpenWinsock(t.launcher));
  EXPECT_TRUE(t.net().winsock_started);
  const auto lines = t.NewTrace();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Requestet WinSockVersion: 2, 2");
  // 514 is 2 in both bytes, the version 2, 2 requested in the first line.
  EXPECT_EQ(lines[1], "wVersion= 514,");
  EXPECT_EQ(lines[2], "wHighVersion= 514,");
  EXPECT_EQ(lines[3], "If wVersion == 257 then everything is OK");
  // rfind from position 0 can only match at the start, so this is a prefix check; only the labels
  // of the description and status lines are pinned.
  EXPECT_EQ(lines[4].rfind("szDescription=", 0), 0u) << lines[4];
  EXPECT_EQ(lines[5].rfind("szSystemStatus=", 0), 0u) << lines[5];
  EXPECT_EQ(lines[6], "iMaxSockets= 0,");
  EXPECT_EQ(lines[7], "iMaxUdpDg= 0");
}

TEST(OpenWinsock, FailedStartIsSilentAndLeavesWinsockStopped) {
  NetTestLauncher t;
  // Set beforehand so the test shows the failed start clearing it.
  t.net().winsock_started = true;
  t.sockets.startup_failure = 10092;
  EXPECT_FALSE(OpenWinsock(t.launcher));
  EXPECT_FALSE(t.net().winsock_started);
  EXPECT_TRUE(t.NewTrace().empty());
}

TEST(CloseConnection, TracesBothClosesAndBothCleanupsAndStopsWinsock) {
  struct Case {
    const char* name;
    int starts;
    bool connect;  // else the connection attempt failed
    std::string close_line;
    std::string cleanup_line;
    bool still_started;
  } cases[] = {
      {"one start, connected", 1, true, "CloseSocket Ret: 0 Ret:-1", "~WSACleanup Ret: 0 Ret:-1",
       false},
      {"one start, failed connection", 1, false, "CloseSocket Ret:-1 Ret:-1",
       "~WSACleanup Ret: 0 Ret:-1", false},
      {"two starts", 2, true, "CloseSocket Ret: 0 Ret:-1", "~WSACleanup Ret: 0 Ret: 0", false},
      {"three starts", 3, false, "CloseSocket Ret:-1 Ret:-1", "~WSACleanup Ret: 0 Ret: 0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetTestLauncher t;
    std::uint16_t port = 0;
    Fd listener = ListenOnLoopback(port);
    // The loop adds c.starts - 1 starts; the case's remaining one is made by t.Connect.
    for (int start = 1; start < c.starts; ++start) OpenWinsock(t.launcher);
    const SocketHandle socket = t.Connect(c.connect ? port : ClosedLoopbackPort());
    EXPECT_EQ(socket > 0, c.connect);
    // Windows counts the starts of the whole process, the peer's among them.
    listener.reset();

    CloseConnection(t.launcher);
    const auto lines = t.NewTrace();
    ASSERT_EQ(lines.size(), 3u);
    // Each line shows the first and second call. Connected, the first closesocket returns 0 and
    // the second -1 since the socket is gone; after a failed connect both give -1. With one start
    // the first WSACleanup returns 0 and the second -1; with two or three starts both return 0.
    EXPECT_EQ(lines[0], c.close_line);
    EXPECT_EQ(lines[1], c.cleanup_line);
    EXPECT_EQ(lines[2].rfind("Close Connection beendet ", 0), 0u) << lines[2];
    // The elapsed time varies, so only the prefix and the " ms" ending are checked.
    EXPECT_EQ(lines[2].substr(lines[2].size() - 3), " ms");
    EXPECT_FALSE(t.net().winsock_started);
    EXPECT_EQ(t.net().connection_socket, kInvalidSocket);
    // Whether the platform still counts a start shows in whether a socket can be made.
    const SocketHandle probe =
        t.sockets.socket(AddressFamily::kInet, SocketType::kStream, SocketProtocol::kTcp);
    // With three starts the two cleanups leave one counted, so the probe socket is made; otherwise
    // the platform reports kWsaNotinitialised.
    EXPECT_EQ(probe != kInvalidSocket, c.still_started);
    if (!c.still_started) {
      EXPECT_EQ(t.sockets.WSAGetLastError(), kWsaNotinitialised);
    }
  }
}

// A host name, a malformed address, the broadcast address and port 65535 are all turned down;
// sockets_made staying 0 shows that this happens before any socket exists.
TEST(ConnectToHost, RefusesUnusableAddressesAndPort65535WithoutMakingASocket) {
  struct Case {
    std::string address;
    std::uint16_t port;
  } cases[] = {
      {"olma-host", 1909},
      {"192.168.1.20x", 1909},
      {"255.255.255.255", 1909},
      {"127.0.0.1", 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address + ":" + std::to_string(c.port));
    NetTestLauncher t;
    ASSERT_TRUE(OpenWinsock(t.launcher));
    EXPECT_EQ(
        ConnectToHost(t.launcher, c.address, c.port, t.Frm1Window(), ConnectMode::kSynchronous),
        kInvalidSocket);
    EXPECT_EQ(t.sockets.sockets_made, 0);
  }
}

TEST(ConnectToHost, RefusedConnectionClosesItsSocket) {
  NetTestLauncher t;
  ASSERT_TRUE(OpenWinsock(t.launcher));
  EXPECT_EQ(ConnectToHost(t.launcher, "127.0.0.1", ClosedLoopbackPort(), t.Frm1Window(),
                          ConnectMode::kSynchronous),
            kInvalidSocket);
  ASSERT_EQ(t.sockets.sockets_made, 1);
  // Closing the socket again fails with kWsaEnotsock, which shows ConnectToHost already closed it.
  EXPECT_EQ(t.sockets.closesocket(t.sockets.last_made), kSocketError);
  EXPECT_EQ(t.sockets.WSAGetLastError(), kWsaEnotsock);
}

TEST(ConnectToHost, SynchronousConnectionHasItsOptionsAndNotifiesOnlyAGivenWindow) {
  for (const bool with_window : {true, false}) {
    SCOPED_TRACE(with_window ? "frm1's window" : "no window");
    NetTestLauncher t;
    std::uint16_t port = 0;
    Fd listener = ListenOnLoopback(port);
    ASSERT_TRUE(OpenWinsock(t.launcher));
    const SocketHandle socket = ConnectToHost(
        t.launcher, "127.0.0.1", port, with_window ? t.Frm1Window() : 0, ConnectMode::kSynchronous);
    ASSERT_GT(socket, 0);
    Fd peer = AcceptWithin(listener);
    ASSERT_GE(peer.get(), 0);

    SocketLinger linger;
    // getsockopt takes the buffer size in and writes the returned size back, so length is reset
    // before each call.
    int length = sizeof linger;
    ASSERT_EQ(
        t.sockets.getsockopt(socket, SocketLevel::kSocket, SocketOption::kLinger, &linger, &length),
        0);
    EXPECT_EQ(linger.on, 1);
    EXPECT_EQ(linger.seconds, 10);
    for (const SocketOption option : {SocketOption::kSendTimeout, SocketOption::kReceiveTimeout}) {
      std::int32_t timeout = 0;
      length = sizeof timeout;
      t.sockets.getsockopt(socket, SocketLevel::kSocket, option, &timeout, &length);
      EXPECT_EQ(timeout, 10);
    }

    SendAll(peer, "data");
    // With window 0 no notifications arrive, so data_arrived must stay false for the whole 300 ms.
    EXPECT_EQ(t.RunEventsUntil([&] { return t.net().data_arrived; },
                               std::chrono::milliseconds(with_window ? 3000 : 300)),
              with_window);
  }
}

TEST(ConnectToHost, AsynchronousConnectionIsPendingAndReportsFdConnect) {
  NetTestLauncher t;
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  ASSERT_TRUE(OpenWinsock(t.launcher));
  t.ClearTrace();
  const SocketHandle socket =
      ConnectToHost(t.launcher, "127.0.0.1", port, t.Frm1Window(), ConnectMode::kAsynchronous);
  ASSERT_GT(socket, 0);
  const std::string connected =
      "Auf sockel: " + std::to_string(socket) + " wurde FD_Connect gesendet";
  // ConnectToHost returns while the connect is still pending; FD_Connect is traced later, exactly
  // once, through the event loop.
  EXPECT_TRUE(t.RunEventsUntil([&] { return t.CountTraced(connected) == 1; }));
  Fd peer = AcceptWithin(listener);
  EXPECT_GE(peer.get(), 0);
}

TEST(ConnectToHost, AsynchronousModeWithoutAWindowFails) {
  NetTestLauncher t;
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  ASSERT_TRUE(OpenWinsock(t.launcher));
  EXPECT_EQ(ConnectToHost(t.launcher, "127.0.0.1", port, 0, ConnectMode::kAsynchronous),
            kInvalidSocket);
  // The socket made before the failure has already been closed by ConnectToHost.
  EXPECT_EQ(t.sockets.closesocket(t.sockets.last_made), kSocketError);
}

}  // namespace
}  // namespace olma
