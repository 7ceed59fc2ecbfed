/*
 * Tests Win32Sockets against real Windows Sockets over loopback, with peer sockets from the
 * loopback helpers that hold starts of their own. The first test follows the process-wide start
 * count from none through two starts and their cleanups; the StartedSockets fixture starts once
 * per test and leaves it to the object's end to give the start back. Other tests check error
 * codes, stream options and traffic, datagram truncation and address parsing. Notifications adds a
 * headless form whose message-only window receives the WSAAsyncSelect messages, decoded into seen_
 * as socket, event and error while the toolkit's WaitEvents runs.
 */
#include <winsock2.h>

#include "platform/win32/win32_sockets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_toolkit.h"
#include "platform/loopback.h"
#include "platform/win32/win32_clock.h"

namespace olma::testing {
namespace {

// The message number asked of WSAAsyncSelect, one above WM_USER; the form's handler ignores every
// other message.
constexpr std::uint32_t kNotify = 1025;

// A TCP stream socket, the kind most of these tests use.
SocketHandle Stream(Sockets& sockets) {
  return sockets.socket(AddressFamily::kInet, SocketType::kStream, SocketProtocol::kTcp);
}

// Windows counts starts for the whole process; these tests begin with none counted, as no
// peer socket is open between tests.
TEST(Win32Sockets, StartsAreCountedAndTheLastCleanupEndsThem) {
  {
    Win32Sockets sockets;
    WsaData data;
    // Before any start, making a socket fails with the not-initialised code.
    EXPECT_EQ(Stream(sockets), kInvalidSocket);
    EXPECT_EQ(sockets.WSAGetLastError(), kWsaNotinitialised);
    ASSERT_EQ(sockets.WSAStartup(kWinsockVersion22, data), 0);
    EXPECT_EQ(data.version, kWinsockVersion22);
    EXPECT_EQ(sockets.WSAGetLastError(), 0);
    // A second start raises the count to two, so one cleanup is not yet the last.
    ASSERT_EQ(sockets.WSAStartup(kWinsockVersion22, data), 0);

    EXPECT_EQ(sockets.WSACleanup(), 0);
    // With one start left, sockets can still be made.
    const SocketHandle still = Stream(sockets);
    EXPECT_NE(still, kInvalidSocket);
    EXPECT_EQ(sockets.WSACleanup(), 0);
    EXPECT_EQ(Stream(sockets), kInvalidSocket);
    EXPECT_EQ(sockets.WSAGetLastError(), kWsaNotinitialised);
    // The last cleanup closed what was open.
    EXPECT_EQ(sockets.closesocket(still), kSocketError);
    // A cleanup with no start left fails and reports not initialised.
    EXPECT_EQ(sockets.WSACleanup(), kSocketError);
    EXPECT_EQ(sockets.WSAGetLastError(), kWsaNotinitialised);

    // A start that is not given back goes with the object.
    ASSERT_EQ(sockets.WSAStartup(kWinsockVersion22, data), 0);
  }
  // A new object finds no start counted: the one left open above went when the first object was
  // destroyed.
  Win32Sockets later;
  EXPECT_EQ(Stream(later), kInvalidSocket);
  EXPECT_EQ(later.WSAGetLastError(), kWsaNotinitialised);
}

// Sockets started for one test and given back after it.
class StartedSockets : public ::testing::Test {
 protected:
  // Each test begins with one start of its own, which the object's destruction gives back.
  StartedSockets() {
    WsaData data;
    EXPECT_EQ(sockets_.WSAStartup(kWinsockVersion22, data), 0);
  }

  Win32Sockets sockets_;
};

TEST_F(StartedSockets, FailuresGiveTheirWindowsSocketsCodeAndSuccessClearsIt) {
  // A loopback port nobody listens on, so the connect is refused.
  const std::uint16_t closed_port = ClosedLoopbackPort();
  const SocketHandle refused = Stream(sockets_);
  ASSERT_NE(refused, kInvalidSocket);
  EXPECT_EQ(sockets_.connect(refused, LoopbackAddress(closed_port)), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEconnrefused);
  EXPECT_EQ(sockets_.closesocket(refused), 0);
  // A success sets the last error back to 0.
  EXPECT_EQ(sockets_.WSAGetLastError(), 0);
  // The closed handle no longer names a socket.
  EXPECT_EQ(sockets_.closesocket(refused), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEnotsock);

  // A port held for itself alone cannot be bound again.
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  const SocketHandle second = Stream(sockets_);
  // Exclusive use asked on the second socket makes its bind to the listener's port fail instead of
  // sharing it.
  const int exclusive = 1;
  EXPECT_EQ(sockets_.setsockopt(second, SocketLevel::kSocket, SocketOption::kExclusiveAddrUse,
                                &exclusive, sizeof exclusive),
            0);
  EXPECT_EQ(sockets_.bind(second, LoopbackAddress(port)), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEaddrinuse);
  // With no blocking call running, cancelling one fails with invalid argument, and WSAIsBlocking
  // reads false.
  EXPECT_EQ(sockets_.WSACancelBlockingCall(), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEinval);
  EXPECT_FALSE(sockets_.WSAIsBlocking());
  sockets_.closesocket(second);
}

TEST_F(StartedSockets, AStreamCarriesBytesBothWaysAndItsOptionsReadBack) {
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  const SocketHandle socket = Stream(sockets_);
  // Linger on for 10 seconds, read back below; the 10 ms receive time-out is exercised by the
  // first recv.
  const SocketLinger linger{1, 10};
  ASSERT_EQ(sockets_.setsockopt(socket, SocketLevel::kSocket, SocketOption::kLinger, &linger,
                                sizeof linger),
            0);
  const std::int32_t timeout_ms = 10;
  ASSERT_EQ(sockets_.setsockopt(socket, SocketLevel::kSocket, SocketOption::kReceiveTimeout,
                                &timeout_ms, sizeof timeout_ms),
            0);
  ASSERT_EQ(sockets_.connect(socket, LoopbackAddress(port)), 0);
  // A negative handle would mean no connection came within the helper's limit.
  Fd peer = AcceptWithin(listener);
  ASSERT_GE(peer.get(), 0);

  SocketLinger read_linger;
  int length = sizeof read_linger;
  ASSERT_EQ(sockets_.getsockopt(socket, SocketLevel::kSocket, SocketOption::kLinger, &read_linger,
                                &length),
            0);
  // The length written back equals the structure's size.
  EXPECT_EQ(length, static_cast<int>(sizeof read_linger));
  EXPECT_EQ(read_linger.on, 1);
  EXPECT_EQ(read_linger.seconds, 10);

  // Sending goes through the backend; the peer receives through the plain API.
  EXPECT_EQ(sockets_.send(socket, "status?", 7, 0), 7);
  char got[16] = {};
  EXPECT_EQ(::recv(static_cast<SOCKET>(peer.get()), got, sizeof got, 0), 7);
  EXPECT_EQ(std::string(got, 7), "status?");

  // Nothing has come yet: the receive gives up after its time-out.
  EXPECT_EQ(sockets_.recv(socket, got, sizeof got, 0), kSocketError);
  // With the 10 ms time-out, recv fails with the timed-out code instead of blocking.
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEtimedout);
  SendAll(peer, "answer");
  EXPECT_EQ(sockets_.recv(socket, got, sizeof got, 0), 6);
  EXPECT_EQ(std::string(got, 6), "answer");
  // The successful receive cleared the error the time-out left.
  EXPECT_EQ(sockets_.WSAGetLastError(), 0);
  peer.reset();
  // Once the peer has closed, recv gives 0 for the orderly end.
  EXPECT_EQ(sockets_.recv(socket, got, sizeof got, 0), 0);
  EXPECT_EQ(sockets_.closesocket(socket), 0);
}

TEST_F(StartedSockets, AnOversizeDatagramFillsTheBufferAndIsReportedAsSuch) {
  std::uint16_t port = 0;
  const SocketHandle socket =
      sockets_.socket(AddressFamily::kInet, SocketType::kDatagram, SocketProtocol::kUdp);
  // Port 0 lets the system choose; getsockname below reads which port it chose.
  ASSERT_EQ(sockets_.bind(socket, LoopbackAddress(0)), 0);
  std::uint16_t peer_port = 0;
  Fd peer = UdpOnLoopback(peer_port);
  // The port the system chose, read from outside.
  sockaddr_in bound{};
  int bound_length = sizeof bound;
  ASSERT_EQ(
      getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&bound), &bound_length),
      0);
  port = ntohs(bound.sin_port);
  // Ten bytes go to a four-byte buffer.
  SendDatagram(peer, port, "0123456789");
  char got[4] = {};
  // recv fails with the message-size code yet fills the buffer with the first four bytes, 0123;
  // the rest of the datagram is lost.
  EXPECT_EQ(sockets_.recv(socket, got, sizeof got, 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEmsgsize);
  EXPECT_EQ(std::string(got, 4), "0123");
  sockets_.closesocket(socket);
}

TEST_F(StartedSockets, AddressesAreReadAsTheLauncherWritesThem) {
  EXPECT_EQ(sockets_.inet_addr("127.0.0.1"), Loopback());
  // The 14 bytes hold the address, a null and junk; only the text before the null is read.
  EXPECT_EQ(sockets_.inet_addr(std::string("127.0.0.1\0junk", 14)), Loopback());
  // The broadcast address equals the failure value, and names, empty text and five-part addresses
  // are all refused.
  for (const char* text : {"255.255.255.255", "olma-host", "", "1.2.3.4.5"}) {
    EXPECT_EQ(sockets_.inet_addr(text), kInaddrNone) << text;
  }
  // No name service is asked: another computer's name is unknown without any traffic.
  EXPECT_EQ(sockets_.gethostbyname("olma-host-that-is-not-there", 8), nullptr);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaHostNotFound);
}

// A form of the headless toolkit: its window is a real (message-only) window, so that
// notifications arrive as on any form.
class Notifications : public StartedSockets {
 protected:
  // Only kNotify messages are kept: wParam carries the socket, and lParam the event and error that
  // SelectEvent and SelectError split apart.
  Notifications() {
    form_.Message = [this](WindowHandle, std::uint32_t message, std::uintptr_t wparam,
                           std::intptr_t lparam) {
      if (message != kNotify) return;
      seen_.push_back(
          {static_cast<SocketHandle>(wparam), SelectEvent(lparam), SelectError(lparam)});
    };
    // Loading the form makes its window, which WSAAsyncSelect needs as its target.
    toolkit_.LoadForm(form_);
  }
  // Closed in the destructor body, so the window goes before the members are destroyed.
  ~Notifications() override { toolkit_.CloseForm(form_); }

  // Pumps the toolkit in 50 ms steps until at least count notifications have arrived or 5 s have
  // passed.
  bool RunUntil(std::size_t count) {
    const std::int64_t give_up = clock_.TickMs() + 5000;
    while (seen_.size() < count && clock_.TickMs() < give_up) toolkit_.WaitEvents(50);
    return seen_.size() >= count;
  }

  struct Seen {
    SocketHandle socket;
    long event;
    int error;
  };

  Win32Clock clock_;
  std::ostringstream out_;
  HeadlessToolkit toolkit_{HeadlessOptions{}, clock_, out_, out_};
  Form form_;
  std::vector<Seen> seen_;
};

TEST_F(Notifications, ConnectReadAndCloseReachTheFormsMessageHandler) {
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  const SocketHandle socket = Stream(sockets_);
  const WindowHandle window = toolkit_.Handle(form_);
  ASSERT_NE(window, 0);
  ASSERT_EQ(sockets_.WSAAsyncSelect(socket, window, kNotify, kAllNetworkEvents), 0);
  // Non-blocking now: the connection is pending.
  EXPECT_EQ(sockets_.connect(socket, LoopbackAddress(port)), kSocketError);
  // The connect completes later and is reported by an FD_CONNECT notification.
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEwouldblock);
  Fd peer = AcceptWithin(listener);
  ASSERT_GE(peer.get(), 0);
  ASSERT_TRUE(RunUntil(1));
  EXPECT_EQ(seen_[0].socket, socket);
  EXPECT_EQ(seen_[0].event, kFdConnect);
  EXPECT_EQ(seen_[0].error, 0);

  SendAll(peer, "x");
  const auto read_seen = [&] {
    for (const Seen& seen : seen_) {
      if (seen.event == kFdRead) return true;
    }
    return false;
  };
  // Notifications may come in any order, so the loop waits for one more at a time until a read is
  // among them or a wait times out.
  while (!read_seen() && RunUntil(seen_.size() + 1)) {
  }
  ASSERT_TRUE(read_seen());
  char byte = 0;
  EXPECT_EQ(sockets_.recv(socket, &byte, 1, 0), 1);

  // Closing the peer must bring an FD_CLOSE notification.
  peer.reset();
  const auto close_seen = [&] {
    for (const Seen& seen : seen_) {
      if (seen.event == kFdClose) return true;
    }
    return false;
  };
  while (!close_seen() && RunUntil(seen_.size() + 1)) {
  }
  EXPECT_TRUE(close_seen());
  sockets_.closesocket(socket);
}

TEST_F(Notifications, AConnectionRefusedIsReportedWithItsCode) {
  const std::uint16_t closed_port = ClosedLoopbackPort();
  const SocketHandle socket = Stream(sockets_);
  ASSERT_EQ(sockets_.WSAAsyncSelect(socket, toolkit_.Handle(form_), kNotify, kAllNetworkEvents), 0);
  // The refusal is not returned by connect itself; it comes later, as the error of the FD_CONNECT
  // notification.
  EXPECT_EQ(sockets_.connect(socket, LoopbackAddress(closed_port)), kSocketError);
  ASSERT_TRUE(RunUntil(1));
  EXPECT_EQ(seen_[0].event, kFdConnect);
  EXPECT_EQ(seen_[0].error, kWsaEconnrefused);
  sockets_.closesocket(socket);
}

TEST_F(Notifications, ASelectionToNoWindowIsRefused) {
  const SocketHandle socket = Stream(sockets_);
  // Window 0 is refused with invalid argument.
  EXPECT_EQ(sockets_.WSAAsyncSelect(socket, 0, kNotify, kAllNetworkEvents), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEinval);
  // The handle is kept while its window is closed, so it names no window any more, and the
  // selection is refused the same way.
  const WindowHandle gone = toolkit_.Handle(form_);
  toolkit_.CloseForm(form_);
  EXPECT_EQ(sockets_.WSAAsyncSelect(socket, gone, kNotify, kAllNetworkEvents), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEinval);
  sockets_.closesocket(socket);
}

}  // namespace
}  // namespace olma::testing
