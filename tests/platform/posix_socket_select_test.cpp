/*
 * Tests the WSAAsyncSelect emulation in PosixSockets. A socket is selected with a window, a
 * message and an event mask. PumpUntil and PumpFor drive the sockets' wait and dispatch. Each
 * delivery reaches the MessageSink with the socket handle as wparam and with the event and error
 * packed in lparam. The tests check Winsock's re-enabling rules: an event is reported once and is
 * re-armed only by the call that consumes it. They also check that the wait list never stays ready
 * when nothing is left to deliver. SetUp starts the sockets and installs the sink before any
 * selection.
 */
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/loopback.h"
#include "platform/posix/posix_sockets.h"
#include "platform/socket_pump.h"

namespace olma {
namespace {

using namespace std::chrono_literals;
using testing::AcceptWithin;
using testing::ClosedLoopbackPort;
using testing::Fd;
using testing::ListenOnLoopback;
using testing::LoopbackAddress;
using testing::PumpFor;
using testing::PumpUntil;
using testing::SendAll;
using testing::SendDatagram;
using testing::UdpOnLoopback;

// This window handle only needs to be nonzero, because a window of 0 is refused (see the last
// test).
constexpr WindowHandle kWindow = 0x5A;
constexpr std::uint32_t kMessage = 1025;

// One recorded delivery, with lparam already split into its event and error.
struct Delivered {
  WindowHandle window;
  std::uint32_t message;
  std::uintptr_t wparam;
  long event;
  int error;
};

class RecordingSink : public MessageSink {
 public:
  void DeliverMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam) override {
    // on_message runs during the delivery itself, so a handler can act on the sockets before the
    // next delivery, as a window procedure would.
    messages.push_back({window, message, wparam, SelectEvent(lparam), SelectError(lparam)});
    if (on_message) on_message(messages.back());
  }
  int Count(long event) const {
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [&](const Delivered& d) { return d.event == event; }));
  }
  std::vector<Delivered> messages;
  std::function<void(const Delivered&)> on_message;
};

class SocketSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WsaData data;
    // Without a successful start, every socket call fails as not initialised.
    ASSERT_EQ(sockets_.WSAStartup(kWinsockVersion22, data), 0);
    // The sink has to be installed before WSAAsyncSelect, because selecting without a sink is
    // refused.
    sockets_.SetMessageSink(&sink_);
  }

  SocketHandle Tcp() {
    return sockets_.socket(AddressFamily::kInet, SocketType::kStream, SocketProtocol::kTcp);
  }

  // A stream connected to a loopback peer, selected for all events, with the deliveries
  // of the connection itself already drained.
  SocketHandle SelectedConnection(Fd& peer) {
    std::uint16_t port = 0;
    Fd listener = ListenOnLoopback(port);
    const SocketHandle socket = Tcp();
    // The socket is not yet selected, so connect still blocks and returns 0.
    EXPECT_EQ(sockets_.connect(socket, LoopbackAddress(port)), 0);
    peer = AcceptWithin(listener);
    EXPECT_GE(peer.get(), 0);
    // Selecting an already connected stream produces a single FD_WRITE and no FD_CONNECT.
    EXPECT_EQ(sockets_.WSAAsyncSelect(socket, kWindow, kMessage, kAllNetworkEvents), 0);
    EXPECT_TRUE(PumpUntil(sockets_, [&] { return sink_.Count(kFdWrite) == 1; }));
    // That FD_WRITE is cleared so that each test counts only its own deliveries.
    sink_.messages.clear();
    return socket;
  }

  // Whether the toolkit's wait would return at once. With nothing left to deliver, that
  // would make its loop spin.
  bool WaitWouldReturnAtOnce() {
    WaitList waits;
    sockets_.CollectWaits(waits);
    std::vector<pollfd> polled;
    for (int fd : waits.readable) polled.push_back({fd, POLLIN, 0});
    for (int fd : waits.writable) polled.push_back({fd, POLLOUT, 0});
    // The timeout is 0, so any result above 0 means some collected descriptor is ready now. With
    // an empty list, poll returns 0 and the answer is false.
    return ::poll(polled.data(), polled.size(), 0) > 0;
  }

  PosixSockets sockets_;
  RecordingSink sink_;
};

TEST_F(SocketSelectTest, AsynchronousConnectReportsConnectOnceThenWrite) {
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  const SocketHandle socket = Tcp();
  ASSERT_EQ(sockets_.WSAAsyncSelect(socket, kWindow, kMessage, kAllNetworkEvents), 0);
  // Selection made the socket non-blocking, so connect reports would-block and the outcome arrives
  // as a notification.
  EXPECT_EQ(sockets_.connect(socket, LoopbackAddress(port)), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEwouldblock);

  ASSERT_TRUE(PumpUntil(sockets_, [&] { return sink_.Count(kFdWrite) == 1; }));
  // The extra 50 ms shows that nothing more arrives after the first FD_WRITE.
  PumpFor(sockets_, 50ms);
  ASSERT_EQ(sink_.messages.size(), 2u);
  EXPECT_EQ(sink_.messages[0].event, kFdConnect);
  EXPECT_EQ(sink_.messages[0].error, 0);
  EXPECT_EQ(sink_.messages[0].window, kWindow);
  EXPECT_EQ(sink_.messages[0].message, kMessage);
  // wparam carries the socket handle, and that is how the handler tells sockets apart.
  EXPECT_EQ(sink_.messages[0].wparam, static_cast<std::uintptr_t>(socket));
  EXPECT_EQ(sink_.messages[1].event, kFdWrite);
  // The connected, writable socket must drop out of the wait once FD_WRITE has been delivered.
  EXPECT_FALSE(WaitWouldReturnAtOnce());
}

TEST_F(SocketSelectTest, AsynchronousConnectToAClosedPortReportsTheRefusal) {
  const SocketHandle socket = Tcp();
  ASSERT_EQ(sockets_.WSAAsyncSelect(socket, kWindow, kMessage, kAllNetworkEvents), 0);
  EXPECT_EQ(sockets_.connect(socket, LoopbackAddress(ClosedLoopbackPort())), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEwouldblock);

  ASSERT_TRUE(PumpUntil(sockets_, [&] { return !sink_.messages.empty(); }));
  PumpFor(sockets_, 50ms);
  ASSERT_EQ(sink_.messages.size(), 1u);
  EXPECT_EQ(sink_.messages[0].event, kFdConnect);
  // The refusal arrives as FD_CONNECT carrying the error, with no FD_WRITE after it.
  EXPECT_EQ(sink_.messages[0].error, kWsaEconnrefused);
}

TEST_F(SocketSelectTest, SelectingAConnectedStreamReportsWriteWithoutConnect) {
  Fd peer;
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  const SocketHandle socket = Tcp();
  // This connect happens before selection, so it blocks and succeeds.
  ASSERT_EQ(sockets_.connect(socket, LoopbackAddress(port)), 0);
  ASSERT_EQ(sockets_.WSAAsyncSelect(socket, kWindow, kMessage, kAllNetworkEvents), 0);
  ASSERT_TRUE(PumpUntil(sockets_, [&] { return !sink_.messages.empty(); }));
  PumpFor(sockets_, 50ms);
  ASSERT_EQ(sink_.messages.size(), 1u);
  EXPECT_EQ(sink_.messages[0].event, kFdWrite);
}

TEST_F(SocketSelectTest, ReadComesOncePerArrivalAndAgainAfterReceive) {
  Fd peer;
  const SocketHandle socket = SelectedConnection(peer);

  SendAll(peer, "a");
  ASSERT_TRUE(PumpUntil(sockets_, [&] { return sink_.Count(kFdRead) == 1; }));
  // More data before the receive: no second notification, and nothing to wait on.
  SendAll(peer, "b");
  PumpFor(sockets_, 50ms);
  EXPECT_EQ(sink_.Count(kFdRead), 1);
  // The socket is still readable here, but after FD_READ it must not be in the wait list, or the
  // loop would spin.
  EXPECT_FALSE(WaitWouldReturnAtOnce());

  char buffer[8];
  // Reading one of the two bytes leaves "b" queued, and the receive re-arms FD_READ.
  ASSERT_EQ(sockets_.recv(socket, buffer, 1, 0), 1);
  // Data is left, so the receive brings FD_READ again.
  ASSERT_TRUE(PumpUntil(sockets_, [&] { return sink_.Count(kFdRead) == 2; }));
  ASSERT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), 1);
  PumpFor(sockets_, 50ms);
  // The second receive emptied the queue, so re-arming finds no data and sends no third FD_READ.
  EXPECT_EQ(sink_.Count(kFdRead), 2);

  // Nothing left: a receive that would block re-enables without a notification.
  EXPECT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEwouldblock);
  SendAll(peer, "c");
  ASSERT_TRUE(PumpUntil(sockets_, [&] { return sink_.Count(kFdRead) == 3; }));
  // Three messages in all shows that nothing else was delivered, not even an FD_WRITE.
  EXPECT_EQ(sink_.messages.size(), 3u);
}

TEST_F(SocketSelectTest, PeerCloseIsReportedOnceAfterTheDataIsRead) {
  Fd peer;
  const SocketHandle socket = SelectedConnection(peer);

  SendAll(peer, "last words");
  // Destroying the peer closes it after "last words", so the data is followed by an orderly end.
  peer.reset();
  ASSERT_TRUE(PumpUntil(sockets_, [&] { return sink_.Count(kFdRead) == 1; }));
  PumpFor(sockets_, 50ms);
  EXPECT_EQ(sink_.Count(kFdClose), 0) << "the data before the end comes first";

  char buffer[32];
  // 10 is the length of "last words". Reading it lets the pending end be reported.
  ASSERT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), 10);
  ASSERT_TRUE(PumpUntil(sockets_, [&] { return sink_.Count(kFdClose) == 1; }));
  PumpFor(sockets_, 50ms);
  EXPECT_EQ(sink_.Count(kFdClose), 1);
  // An orderly close carries error 0.
  EXPECT_EQ(sink_.messages.back().error, 0);
  EXPECT_FALSE(WaitWouldReturnAtOnce()) << "an ended stream must not wake the wait";
  // After the close, a receive reports the end of the stream by returning 0.
  EXPECT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), 0);
}

TEST_F(SocketSelectTest, PeerResetIsReportedOnceWithTheResetCode) {
  Fd peer;
  const SocketHandle socket = SelectedConnection(peer);

  // The peer ends the connection with a reset instead of an orderly close.
  testing::CloseWithReset(peer);
  ASSERT_TRUE(PumpUntil(sockets_, [&] { return sink_.Count(kFdClose) == 1; }));
  PumpFor(sockets_, 50ms);
  // Only FD_CLOSE is delivered; the reset brings no FD_READ.
  EXPECT_EQ(sink_.messages.size(), 1u);
  EXPECT_EQ(sink_.messages.back().error, kWsaEconnreset);
  char buffer[4];
  EXPECT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEconnreset);
}

TEST_F(SocketSelectTest, MaskZeroCancelsAndTheSocketStaysNonBlocking) {
  Fd peer;
  const SocketHandle socket = SelectedConnection(peer);

  SendAll(peer, "data");
  // A mask of 0 cancels selection, so the "data" already sent is never announced.
  ASSERT_EQ(sockets_.WSAAsyncSelect(socket, kWindow, kMessage, 0), 0);
  PumpFor(sockets_, 50ms);
  EXPECT_TRUE(sink_.messages.empty());
  EXPECT_FALSE(WaitWouldReturnAtOnce());

  char buffer[8];
  // The 4 bytes come at once and the next receive reports would-block, so the socket stays
  // non-blocking after the cancel.
  EXPECT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), 4);
  EXPECT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEwouldblock);
}

TEST_F(SocketSelectTest, DatagramReadComesOncePerReceive) {
  std::uint16_t sender_port = 0;
  Fd sender = UdpOnLoopback(sender_port);
  const SocketHandle socket =
      sockets_.socket(AddressFamily::kInet, SocketType::kDatagram, SocketProtocol::kUdp);
  // ClosedLoopbackPort is used here as a port that is free for binding.
  const std::uint16_t port = ClosedLoopbackPort();
  ASSERT_EQ(sockets_.bind(socket, LoopbackAddress(port)), 0);
  // Only FD_READ is selected, so no FD_WRITE is expected on this socket.
  ASSERT_EQ(sockets_.WSAAsyncSelect(socket, kWindow, kMessage, kFdRead), 0);

  SendDatagram(sender, port, "one");
  SendDatagram(sender, port, "two");
  ASSERT_TRUE(PumpUntil(sockets_, [&] { return sink_.Count(kFdRead) == 1; }));
  PumpFor(sockets_, 50ms);
  // Two datagrams are queued, yet there is only one FD_READ until a receive re-arms it.
  EXPECT_EQ(sink_.Count(kFdRead), 1);
  EXPECT_FALSE(WaitWouldReturnAtOnce());

  char buffer[16];
  // Each receive takes a single datagram of 3 bytes. The one still queued brings the second
  // FD_READ.
  ASSERT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), 3);
  ASSERT_TRUE(PumpUntil(sockets_, [&] { return sink_.Count(kFdRead) == 2; }));
  ASSERT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), 3);
  PumpFor(sockets_, 50ms);
  // Once the queue is empty, the re-arm after the second receive finds nothing, so no third
  // FD_READ comes.
  EXPECT_EQ(sink_.Count(kFdRead), 2);

  // Shut down for receiving, a datagram socket is never waited on again.
  ASSERT_EQ(sockets_.shutdown(socket, ShutdownHow::kBoth), 0);
  SendDatagram(sender, port, "late");
  // A datagram can arrive after the shutdown, yet the socket must not make the wait return.
  EXPECT_FALSE(WaitWouldReturnAtOnce());
}

TEST_F(SocketSelectTest, SendThatWouldBlockBringsWriteWhenThereIsRoom) {
  Fd peer;
  const SocketHandle socket = SelectedConnection(peer);

  const std::string chunk(64 * 1024, 'z');
  std::size_t queued = 0;
  while (true) {
    // Each send tries 64 KiB and may be partly accepted; the loop ends at the first would-block.
    const int sent = sockets_.send(socket, chunk.data(), static_cast<int>(chunk.size()), 0);
    if (sent == kSocketError) break;
    queued += static_cast<std::size_t>(sent);
    // The 256 MiB cap stops the loop if the send buffer never fills.
    ASSERT_LT(queued, 256u * 1024 * 1024) << "the send buffer never filled";
  }
  ASSERT_EQ(sockets_.WSAGetLastError(), kWsaEwouldblock);
  PumpFor(sockets_, 20ms);
  // While the buffer stays full, the failed send has only armed FD_WRITE and has delivered
  // nothing.
  EXPECT_EQ(sink_.Count(kFdWrite), 0);

  // The peer drains everything; room appears and FD_WRITE comes once.
  std::vector<char> sink_buffer(1024 * 1024);
  ASSERT_TRUE(PumpUntil(sockets_, [&] {
    // The predicate drains the peer without blocking on every pump, until room makes FD_WRITE
    // arrive.
    while (::recv(peer.get(), sink_buffer.data(), sink_buffer.size(), MSG_DONTWAIT) > 0) {
    }
    return sink_.Count(kFdWrite) == 1;
  }));
  PumpFor(sockets_, 20ms);
  EXPECT_EQ(sink_.Count(kFdWrite), 1);
}

TEST_F(SocketSelectTest, NotificationsForASocketClosedByAnEarlierHandlerAreDropped) {
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  const SocketHandle socket = Tcp();
  // The handler closes the socket while FD_CONNECT is being delivered, when FD_WRITE for the same
  // connection may already be pending.
  sink_.on_message = [&](const Delivered& delivered) {
    if (delivered.event == kFdConnect) sockets_.closesocket(socket);
  };
  ASSERT_EQ(sockets_.WSAAsyncSelect(socket, kWindow, kMessage, kAllNetworkEvents), 0);
  sockets_.connect(socket, LoopbackAddress(port));
  ASSERT_TRUE(PumpUntil(sockets_, [&] { return sink_.Count(kFdConnect) == 1; }));
  PumpFor(sockets_, 50ms);
  EXPECT_EQ(sink_.messages.size(), 1u) << "FD_WRITE of the closed socket was delivered";
}

TEST_F(SocketSelectTest, SelectionNeedsAWindowAndASink) {
  const SocketHandle socket = Tcp();
  // A window handle of 0 is refused with invalid argument.
  EXPECT_EQ(sockets_.WSAAsyncSelect(socket, 0, kMessage, kAllNetworkEvents), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEinval);
  EXPECT_EQ(sockets_.WSAAsyncSelect(socket, kWindow, kMessage, 64), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEinval);
  // With the sink removed, a selection that is otherwise valid is refused.
  sockets_.SetMessageSink(nullptr);
  EXPECT_EQ(sockets_.WSAAsyncSelect(socket, kWindow, kMessage, kAllNetworkEvents), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEinval);
  // With no sink and a zero mask, a handle that names no socket reports not-a-socket rather than
  // invalid argument.
  EXPECT_EQ(sockets_.WSAAsyncSelect(socket + 4, kWindow, kMessage, 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEnotsock);
}

}  // namespace
}  // namespace olma
