/*
 * Tests PosixSockets as a Winsock-style interface over POSIX sockets. The test covers counted
 * starts and version negotiation, and handles that stop naming a socket once closed even when
 * their descriptor number is reused. It also covers the mapping of system failures to Winsock
 * error codes and options with Windows semantics: timeouts in milliseconds, a linger record of two
 * 16-bit halves, exclusive address use. Datagram truncation, shutdown, a reset that keeps being
 * reported, and own host name and address lookups are tested too. The fixture starts the sockets
 * in SetUp, and its helpers pass option values as 32-bit integers.
 */
#include "platform/posix/posix_sockets.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/loopback.h"
#include "platform/socket_pump.h"

namespace olma {
namespace {

using testing::AcceptWithin;
using testing::ClosedLoopbackPort;
using testing::Fd;
using testing::ListenOnLoopback;
using testing::LoopbackAddress;
using testing::SendAll;
using testing::SendDatagram;
using testing::UdpOnLoopback;

class PosixSocketsTest : public ::testing::Test {
 protected:
  // Each fixture test starts with a counted start in place; without one, every call fails as not
  // initialised.
  void SetUp() override { ASSERT_EQ(sockets_.WSAStartup(kWinsockVersion22, data_), 0); }

  SocketHandle Tcp() {
    return sockets_.socket(AddressFamily::kInet, SocketType::kStream, SocketProtocol::kTcp);
  }
  SocketHandle Udp() {
    return sockets_.socket(AddressFamily::kInet, SocketType::kDatagram, SocketProtocol::kUdp);
  }
  int SetInt(SocketHandle socket, SocketLevel level, SocketOption option, std::int32_t value) {
    // The length passed is 4, the size of the 32-bit value.
    return sockets_.setsockopt(socket, level, option, &value, sizeof value);
  }
  std::int32_t GetInt(SocketHandle socket, SocketLevel level, SocketOption option) {
    // -7 is a marker: if getsockopt wrote nothing, the returned value would give it away. The
    // length must also come back as 4.
    std::int32_t value = -7;
    int length = sizeof value;
    EXPECT_EQ(sockets_.getsockopt(socket, level, option, &value, &length), 0)
        << static_cast<int>(option);
    EXPECT_EQ(length, 4);
    return value;
  }

  // A stream of ours connected to a plain socket on loopback; receives give up after 2 s.
  struct Connection {
    SocketHandle socket = kInvalidSocket;
    Fd peer;
  };
  Connection ConnectToLoopbackPeer() {
    std::uint16_t port = 0;
    Fd listener = ListenOnLoopback(port);
    Connection connection{Tcp(), Fd()};
    EXPECT_EQ(SetInt(connection.socket, SocketLevel::kSocket, SocketOption::kReceiveTimeout, 2000),
              0);
    // The socket is blocking and the peer listens, so connect succeeds directly.
    EXPECT_EQ(sockets_.connect(connection.socket, LoopbackAddress(port)), 0);
    connection.peer = AcceptWithin(listener);
    // AcceptWithin gives a negative descriptor when no connection arrived in time.
    EXPECT_GE(connection.peer.get(), 0);
    return connection;
  }

  PosixSockets sockets_;
  WsaData data_;
};

// Handle 0x100 was never issued, yet each call reports not initialised rather than not-a-socket.
TEST(PosixSocketsStart, CallsWithoutAStartFailWith10093) {
  PosixSockets sockets;
  char buffer[16] = {};
  int length = 4;
  std::int32_t value = 1;
  const SocketAddress address = testing::LoopbackAddress(1);
  const std::vector<std::pair<const char*, std::function<int()>>> calls = {
      {"socket",
       [&] {
         // For this call the test relies on kInvalidSocket, cast to int, being equal to
         // kSocketError.
         return static_cast<int>(
             sockets.socket(AddressFamily::kInet, SocketType::kStream, SocketProtocol::kTcp));
       }},
      {"bind", [&] { return sockets.bind(0x100, address); }},
      {"connect", [&] { return sockets.connect(0x100, address); }},
      {"setsockopt",
       [&] {
         return sockets.setsockopt(0x100, SocketLevel::kSocket, SocketOption::kKeepAlive, &value,
                                   4);
       }},
      {"getsockopt",
       [&] {
         return sockets.getsockopt(0x100, SocketLevel::kSocket, SocketOption::kError, &value,
                                   &length);
       }},
      {"send", [&] { return sockets.send(0x100, buffer, 1, 0); }},
      {"recv", [&] { return sockets.recv(0x100, buffer, 1, 0); }},
      {"shutdown", [&] { return sockets.shutdown(0x100, ShutdownHow::kBoth); }},
      {"closesocket", [&] { return sockets.closesocket(0x100); }},
      {"WSAAsyncSelect", [&] { return sockets.WSAAsyncSelect(0x100, 1, 1025, 0); }},
      {"WSACancelBlockingCall", [&] { return sockets.WSACancelBlockingCall(); }},
      {"WSACleanup", [&] { return sockets.WSACleanup(); }},
      {"gethostname", [&] { return sockets.gethostname(buffer, sizeof buffer); }},
      {"gethostbyname", [&] { return sockets.gethostbyname("", 11) == nullptr ? -1 : 0; }},
  };
  for (const auto& [name, call] : calls) {
    EXPECT_EQ(call(), kSocketError) << name;
    EXPECT_EQ(sockets.WSAGetLastError(), kWsaNotinitialised) << name;
  }
  // WSAIsBlocking is false even without a start.
  EXPECT_FALSE(sockets.WSAIsBlocking());
}

TEST(PosixSocketsStart, StartsAreCountedAndAnExtraCleanupReportsFailure) {
  PosixSockets sockets;
  WsaData data;
  ASSERT_EQ(sockets.WSAStartup(kWinsockVersion22, data), 0);
  ASSERT_EQ(sockets.WSAStartup(kWinsockVersion22, data), 0);
  // Two starts followed by one cleanup leave one start counted, so the sockets stay usable.
  EXPECT_EQ(sockets.WSACleanup(), 0);
  // Still started once: a socket can be made.
  const SocketHandle socket =
      sockets.socket(AddressFamily::kInet, SocketType::kStream, SocketProtocol::kTcp);
  EXPECT_NE(socket, kInvalidSocket);
  EXPECT_EQ(sockets.WSACleanup(), 0);
  // The third cleanup has no start left to release.
  EXPECT_EQ(sockets.WSACleanup(), kSocketError);
  EXPECT_EQ(sockets.WSAGetLastError(), kWsaNotinitialised);
}

TEST(PosixSocketsStart, VersionIsNegotiatedAsWindowsDoes) {
  struct Case {
    std::uint16_t requested;
    int result;
    std::uint16_t version;
  } cases[] = {
      {0x0202, 0, 0x0202}, {0x0101, 0, 0x0101}, {0x0302, 0, 0x0202},
      {0x0303, 0, 0x0202}, {0x0001, 10092, 0},  {0x0000, 10092, 0},
  };
  // In the version word, the low byte is the major version and the high byte the minor. 0x0302
  // asks for 2.3 and 0x0303 for 3.3; both get 2.2, the highest offered. 0x0001 asks for 1.0 and
  // 0x0000 for 0.0; both are refused.
  for (const auto& c : cases) {
    PosixSockets sockets;
    WsaData data;
    EXPECT_EQ(sockets.WSAStartup(c.requested, data), c.result) << c.requested;
    if (c.result != 0) {
      // A refused start is not counted.
      EXPECT_EQ(sockets.WSACleanup(), kSocketError) << c.requested;
      continue;
    }
    EXPECT_EQ(data.version, c.version) << c.requested;
    // high_version reports 2.2 whatever version was requested.
    EXPECT_EQ(data.high_version, 0x0202);
    EXPECT_FALSE(data.description.empty());
  }
}

TEST_F(PosixSocketsTest, ReleasingTheLastStartClosesEverySocket) {
  const SocketHandle socket = Tcp();
  ASSERT_NE(socket, kInvalidSocket);
  // The fixture's single start is released here, so every socket is closed. The new start that
  // follows does not bring the old handle back.
  ASSERT_EQ(sockets_.WSACleanup(), 0);
  ASSERT_EQ(sockets_.WSAStartup(kWinsockVersion22, data_), 0);
  EXPECT_EQ(sockets_.closesocket(socket), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEnotsock);
}

TEST_F(PosixSocketsTest, SecondCloseReports10038AndSparesTheSocketThatGotTheDescriptor) {
  const SocketHandle first = Tcp();
  ASSERT_NE(first, kInvalidSocket);
  ASSERT_EQ(sockets_.closesocket(first), 0);

  // The system hands the freed descriptor number to the next socket.
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  const SocketHandle second = Tcp();
  ASSERT_NE(second, kInvalidSocket);
  EXPECT_NE(second, first);

  // The stale handle must fail without touching the descriptor that now belongs to a newer socket.
  // The send that follows shows the second socket still works.
  EXPECT_EQ(sockets_.closesocket(first), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEnotsock);

  ASSERT_EQ(sockets_.connect(second, LoopbackAddress(port)), 0);
  Fd peer = AcceptWithin(listener);
  ASSERT_GE(peer.get(), 0);
  EXPECT_EQ(sockets_.send(second, "ok", 2, 0), 2);
  char received[2] = {};
  EXPECT_EQ(::recv(peer.get(), received, 2, MSG_WAITALL), 2);
  EXPECT_EQ(std::string(received, 2), "ok");
}

TEST_F(PosixSocketsTest, UnknownHandlesAreNoSockets) {
  // Descriptor 3 may well be open in the test process, but it was never issued as a handle, so it
  // is no socket.
  for (SocketHandle handle : {SocketHandle{-1}, SocketHandle{0}, SocketHandle{3}}) {
    EXPECT_EQ(sockets_.closesocket(handle), kSocketError) << handle;
    EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEnotsock) << handle;
  }
}

TEST_F(PosixSocketsTest, SocketKindsOutsideIpv4StreamsAndDatagramsAreRefused) {
  struct Case {
    AddressFamily family;
    SocketType type;
    SocketProtocol protocol;
    int error;
  } cases[] = {
      {static_cast<AddressFamily>(23), SocketType::kStream, SocketProtocol::kTcp, 10047},
      {AddressFamily::kInet, static_cast<SocketType>(3), SocketProtocol::kDefault, 10044},
      {AddressFamily::kInet, SocketType::kStream, SocketProtocol::kUdp, 10041},
      {AddressFamily::kInet, SocketType::kDatagram, static_cast<SocketProtocol>(99), 10043},
  };
  for (const auto& c : cases) {
    // Each unsupported family, type or protocol is refused with its own code.
    EXPECT_EQ(sockets_.socket(c.family, c.type, c.protocol), kInvalidSocket) << c.error;
    EXPECT_EQ(sockets_.WSAGetLastError(), c.error);
  }
  const SocketHandle udp =
      sockets_.socket(AddressFamily::kInet, SocketType::kDatagram, SocketProtocol::kDefault);
  EXPECT_NE(udp, kInvalidSocket);
  // The successful call sets the last error back to 0 after the failures in the loop.
  EXPECT_EQ(sockets_.WSAGetLastError(), 0);
}

TEST_F(PosixSocketsTest, ConnectingToAClosedPortIsRefused) {
  const SocketHandle socket = Tcp();
  // Nobody listens on the port, so the blocking connect fails with connection refused.
  EXPECT_EQ(sockets_.connect(socket, LoopbackAddress(ClosedLoopbackPort())), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEconnrefused);
}

TEST_F(PosixSocketsTest, BindingAPortInUseFailsWith10048) {
  std::uint16_t port = 0;
  Fd holder = UdpOnLoopback(port);
  const SocketHandle socket = Udp();
  ASSERT_EQ(SetInt(socket, SocketLevel::kSocket, SocketOption::kExclusiveAddrUse, 1), 0);
  // A plain socket already holds the port, so the exclusive bind fails with address in use.
  EXPECT_EQ(sockets_.bind(socket, LoopbackAddress(port)), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEaddrinuse);

  // Exclusive use keeps a second socket of our own off the port, also on the wildcard.
  const SocketHandle first = Udp();
  ASSERT_EQ(SetInt(first, SocketLevel::kSocket, SocketOption::kExclusiveAddrUse, 1), 0);
  // Binding port 0 takes any free port on loopback.
  ASSERT_EQ(sockets_.bind(first, LoopbackAddress(0)), 0);
  // Exclusive use must be chosen before the bind.
  EXPECT_EQ(SetInt(first, SocketLevel::kSocket, SocketOption::kExclusiveAddrUse, 1), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEinval);
}

TEST_F(PosixSocketsTest, ExclusiveUseRefusesTheWildcardOnAHeldPort) {
  std::uint16_t port = 0;
  Fd holder = UdpOnLoopback(port);
  const SocketHandle socket = Udp();
  ASSERT_EQ(SetInt(socket, SocketLevel::kSocket, SocketOption::kExclusiveAddrUse, 1), 0);
  // Address 0 is the wildcard, and the port is given in network byte order.
  const SocketAddress any{AddressFamily::kInet, HostToNetwork16(port), 0};
  EXPECT_EQ(sockets_.bind(socket, any), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEaddrinuse);
}

TEST_F(PosixSocketsTest, OptionsRoundTrip) {
  const SocketHandle tcp = Tcp();
  const SocketHandle udp = Udp();
  struct Case {
    SocketHandle socket;
    SocketLevel level;
    SocketOption option;
    std::int32_t value;
  } cases[] = {
      {tcp, SocketLevel::kSocket, SocketOption::kKeepAlive, 1},
      {tcp, SocketLevel::kSocket, SocketOption::kKeepAlive, 0},
      {tcp, SocketLevel::kSocket, SocketOption::kDontRoute, 1},
      {udp, SocketLevel::kSocket, SocketOption::kBroadcast, 1},
      {udp, SocketLevel::kSocket, SocketOption::kBroadcast, 0},
      {tcp, SocketLevel::kTcp, SocketOption::kTcpNoDelay, 1},
      {tcp, SocketLevel::kSocket, SocketOption::kSendTimeout, 10},
      {tcp, SocketLevel::kSocket, SocketOption::kReceiveTimeout, 10},
      {udp, SocketLevel::kSocket, SocketOption::kReceiveTimeout, 60000},
      {udp, SocketLevel::kSocket, SocketOption::kExclusiveAddrUse, 1},
  };
  for (const auto& c : cases) {
    const int option = static_cast<int>(c.option);
    EXPECT_EQ(SetInt(c.socket, c.level, c.option, c.value), 0) << option;
    EXPECT_EQ(sockets_.WSAGetLastError(), 0) << option;
    // Timeouts read back exactly as set, 10 ms as 10 and 60000 as 60000, so they stay in
    // milliseconds on the way through.
    EXPECT_EQ(GetInt(c.socket, c.level, c.option), c.value) << option;
  }

  // The linger record is two 16-bit halves.
  const SocketLinger set{1, 10};
  // The record is 4 bytes: the on flag, then the seconds.
  ASSERT_EQ(sockets_.setsockopt(tcp, SocketLevel::kSocket, SocketOption::kLinger, &set, 4), 0);
  SocketLinger got{};
  int length = 4;
  ASSERT_EQ(sockets_.getsockopt(tcp, SocketLevel::kSocket, SocketOption::kLinger, &got, &length),
            0);
  EXPECT_EQ(got.on, 1);
  EXPECT_EQ(got.seconds, 10);

  // A fresh socket has no pending error to report.
  EXPECT_EQ(GetInt(tcp, SocketLevel::kSocket, SocketOption::kError), 0);

  // Debugging needs privileges that a test may lack; either way nothing else changes.
  const int debug = SetInt(tcp, SocketLevel::kSocket, SocketOption::kDebug, 1);
  // A refusal for lack of privileges is also accepted.
  EXPECT_TRUE(debug == 0 || sockets_.WSAGetLastError() == kWsaEacces);
}

TEST_F(PosixSocketsTest, BadOptionRequestsAreRefused) {
  const SocketHandle udp = Udp();
  std::int32_t value = 1;
  std::int16_t small = 1;
  int small_length = 2;
  struct Case {
    const char* what;
    std::function<int()> call;
    int error;
  } cases[] = {
      {"no delay on a datagram socket",
       [&] { return SetInt(udp, SocketLevel::kTcp, SocketOption::kTcpNoDelay, 1); }, 10042},
      {"unknown option",
       [&] { return SetInt(udp, SocketLevel::kSocket, static_cast<SocketOption>(0x1234), 1); },
       10042},
      {"unknown level",
       [&] { return SetInt(udp, static_cast<SocketLevel>(41), SocketOption::kBroadcast, 1); },
       10022},
      {"setting the pending error",
       [&] { return SetInt(udp, SocketLevel::kSocket, SocketOption::kError, 0); }, 10042},
      {"short value",
       [&] {
         // A length of 2 for a 4-byte option is refused. The getsockopt case below refuses 2 bytes
         // of room in the same way.
         return sockets_.setsockopt(udp, SocketLevel::kSocket, SocketOption::kBroadcast, &value, 2);
       },
       10014},
      {"short room",
       [&] {
         return sockets_.getsockopt(udp, SocketLevel::kSocket, SocketOption::kBroadcast, &small,
                                    &small_length);
       },
       10014},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), kSocketError) << c.what;
    EXPECT_EQ(sockets_.WSAGetLastError(), c.error) << c.what;
  }
}

TEST_F(PosixSocketsTest, OversizeDatagramIsReported10040AndDiscarded) {
  std::uint16_t port = 0;
  Fd sender = UdpOnLoopback(port);
  const SocketHandle receiver = Udp();
  const std::uint16_t receiver_port = ClosedLoopbackPort();
  ASSERT_EQ(sockets_.bind(receiver, LoopbackAddress(receiver_port)), 0);
  ASSERT_EQ(SetInt(receiver, SocketLevel::kSocket, SocketOption::kReceiveTimeout, 2000), 0);

  std::string big(2000, 'x');
  // The 'A' marks the first byte, so the test can see which part of the datagram reached the
  // buffer.
  big[0] = 'A';
  SendDatagram(sender, receiver_port, big);
  SendDatagram(sender, receiver_port, "next");

  std::array<char, 1024> buffer{};
  // The 2000-byte datagram does not fit in 1024 bytes. The receive fails with the message-size
  // code, keeps the first 1024 bytes and drops the rest.
  EXPECT_EQ(sockets_.recv(receiver, buffer.data(), buffer.size(), 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEmsgsize);
  EXPECT_EQ(buffer[0], 'A');  // the buffer holds the datagram's beginning
  // The next receive gets the following datagram, so the truncated one is not read again.
  EXPECT_EQ(sockets_.recv(receiver, buffer.data(), buffer.size(), 0), 4);
  EXPECT_EQ(std::string(buffer.data(), 4), "next");
}

TEST_F(PosixSocketsTest, BlockingReceiveEndsAfterItsTimeOut) {
  const SocketHandle socket = Udp();
  ASSERT_EQ(sockets_.bind(socket, LoopbackAddress(0)), 0);
  ASSERT_EQ(SetInt(socket, SocketLevel::kSocket, SocketOption::kReceiveTimeout, 30), 0);
  char buffer[8];
  // Nothing is sent, so after about 30 ms the receive ends with the timeout code.
  EXPECT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEtimedout);
}

TEST_F(PosixSocketsTest, StreamCarriesDataBothWaysWithDontRoute) {
  auto [socket, peer] = ConnectToLoopbackPeer();
  ASSERT_GE(peer.get(), 0);

  const std::array<char, 4> request = {3, 0, 0, 0};
  // kMsgDontRoute does not stop delivery on loopback; all 4 bytes reach the peer.
  EXPECT_EQ(sockets_.send(socket, request.data(), request.size(), kMsgDontRoute), 4);
  std::array<char, 4> seen{};
  ASSERT_EQ(::recv(peer.get(), seen.data(), seen.size(), MSG_WAITALL), 4);
  EXPECT_EQ(seen, request);

  SendAll(peer, "answer");
  char buffer[64];
  // A peek returns the 6 bytes but leaves them queued for the receive that follows.
  EXPECT_EQ(sockets_.recv(socket, buffer, sizeof buffer, kMsgPeek), 6);
  EXPECT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), 6);
  EXPECT_EQ(std::string(buffer, 6), "answer");

  peer.reset();
  // Once the peer is closed and no data is left, a receive returns 0.
  EXPECT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), 0);  // orderly end
}

TEST_F(PosixSocketsTest, ShutDownDirectionsReport10058) {
  auto [socket, peer] = ConnectToLoopbackPeer();
  ASSERT_GE(peer.get(), 0);

  ASSERT_EQ(sockets_.shutdown(socket, ShutdownHow::kSend), 0);
  // After the send side is shut down, a send fails with the shutdown code.
  EXPECT_EQ(sockets_.send(socket, "x", 1, 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEshutdown);
  ASSERT_EQ(sockets_.shutdown(socket, ShutdownHow::kReceive), 0);
  char buffer[4];
  // After the receive side is shut down, a receive fails with the same shutdown code.
  EXPECT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEshutdown);

  // A datagram socket that is neither bound nor connected shuts down all the same.
  const SocketHandle udp = Udp();
  EXPECT_EQ(sockets_.shutdown(udp, ShutdownHow::kBoth), 0);
  EXPECT_EQ(sockets_.recv(udp, buffer, sizeof buffer, 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEshutdown);
  // A stream that never connected cannot be shut down.
  EXPECT_EQ(sockets_.shutdown(Tcp(), ShutdownHow::kBoth), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEnotconn);
}

TEST_F(PosixSocketsTest, AResetConnectionKeepsReporting10054) {
  auto [socket, peer] = ConnectToLoopbackPeer();
  ASSERT_GE(peer.get(), 0);
  // The peer ends the connection with a reset.
  testing::CloseWithReset(peer);

  char buffer[4];
  EXPECT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEconnreset);
  // Linux would now say "end of stream" and then EPIPE; Windows keeps the reset.
  EXPECT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEconnreset);
  // A send after the reset reports the reset as well.
  EXPECT_EQ(sockets_.send(socket, "x", 1, 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEconnreset);
}

TEST_F(PosixSocketsTest, UnreachablePortOnADatagramConnectionIsAReset) {
  const SocketHandle socket = Udp();
  ASSERT_EQ(sockets_.connect(socket, LoopbackAddress(ClosedLoopbackPort())), 0);
  ASSERT_EQ(SetInt(socket, SocketLevel::kSocket, SocketOption::kReceiveTimeout, 2000), 0);
  // The send succeeds because a datagram connect only fixes the peer address. The refusal comes
  // back later and fails the receive, with the 2 s timeout as the bound.
  ASSERT_EQ(sockets_.send(socket, "ping", 4, 0), 4);
  char buffer[8];
  EXPECT_EQ(sockets_.recv(socket, buffer, sizeof buffer, 0), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEconnreset);
}

TEST_F(PosixSocketsTest, OwnHostNameFitsOrIsRefused) {
  char name[256];
  ASSERT_EQ(sockets_.gethostname(name, sizeof name), 0);
  char expected[256] = {};
  ::gethostname(expected, sizeof expected - 1);
  EXPECT_STREQ(name, expected);

  char tiny[1];
  // A one-byte buffer holds no more than the terminator, so the name does not fit and the call
  // fails.
  EXPECT_EQ(sockets_.gethostname(tiny, sizeof tiny), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEfault);
}

TEST_F(PosixSocketsTest, OwnAddressesExcludeLoopbackAndKeepToTheLimit) {
  char name[256];
  ASSERT_EQ(sockets_.gethostname(name, sizeof name), 0);
  // Asking for the machine's own name and asking with an empty name should list the same own
  // addresses.
  for (const std::string& asked : {std::string(name), std::string()}) {
    const HostEntry* entry = sockets_.gethostbyname(asked, 11);
    if (entry == nullptr) {
      // A machine with loopback only has no address to list.
      EXPECT_EQ(sockets_.WSAGetLastError(), kWsaNoData);
      continue;
    }
    EXPECT_EQ(entry->name, name);
    // A length of 4 means each listed address is IPv4.
    EXPECT_EQ(entry->address_type, 2);
    EXPECT_EQ(entry->address_length, 4);
    std::size_t count = 0;
    for (; entry->address_list[count] != nullptr; ++count) {
      // The first byte of each address is checked, because loopback starts with 127 and the first
      // byte of an unset address is 0.
      const auto first_byte = static_cast<unsigned char>(entry->address_list[count][0]);
      EXPECT_NE(first_byte, 127) << "loopback listed";
      EXPECT_NE(first_byte, 0);
    }
    EXPECT_GE(count, 1u);
    // The second argument caps the list, here at 11 entries.
    EXPECT_LE(count, 11u);
    const HostEntry* limited = sockets_.gethostbyname(asked, 1);
    ASSERT_NE(limited, nullptr);
    EXPECT_NE(limited->address_list[0], nullptr);
    // With a cap of 1, exactly one address is listed before the terminating null.
    EXPECT_EQ(limited->address_list[1], nullptr);
  }
}

TEST_F(PosixSocketsTest, OtherNamesAreNotLookedUp) {
  // A name other than the machine's own is reported as host not found.
  EXPECT_EQ(sockets_.gethostbyname("olma-no-such-host.invalid", 11), nullptr);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaHostNotFound);
}

TEST_F(PosixSocketsTest, CancellingABlockingCallFailsHarmlessly) {
  EXPECT_FALSE(sockets_.WSAIsBlocking());
  // Nothing is blocking, so a cancel fails with invalid argument.
  EXPECT_EQ(sockets_.WSACancelBlockingCall(), kSocketError);
  EXPECT_EQ(sockets_.WSAGetLastError(), kWsaEinval);
  // The failed cancel leaves the sockets usable.
  EXPECT_NE(Tcp(), kInvalidSocket);
}

}  // namespace
}  // namespace olma
