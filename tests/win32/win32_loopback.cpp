// The loopback peers on Windows Sockets.

#include <winsock2.h>

#include <gtest/gtest.h>

#include "platform/loopback.h"
#include "platform/loopback_system.h"

namespace olma::testing {
namespace {

// Windows Sockets counts its starts for the whole process: every peer socket holds one
// start of its own and gives it back when it closes, so that no peer changes what the
// backend under test counts once the peers are gone.
SOCKET OpenPeer(int type) {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return INVALID_SOCKET;
  const SOCKET peer = ::socket(AF_INET, type, 0);
  if (peer == INVALID_SOCKET) WSACleanup();
  return peer;
}

std::uint16_t BoundPort(SOCKET peer) {
  sockaddr_in address{};
  int length = sizeof address;
  getsockname(peer, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

SOCKET Native(const Fd& fd) {
  return static_cast<SOCKET>(fd.get());
}

}  // namespace

Fd BoundOnLoopback(bool stream, std::uint16_t& port) {
  Fd fd(static_cast<PeerHandle>(OpenPeer(stream ? SOCK_STREAM : SOCK_DGRAM)));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(Native(fd), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  port = BoundPort(Native(fd));
  return fd;
}

void ClosePeer(PeerHandle handle) {
  ::closesocket(static_cast<SOCKET>(handle));
  WSACleanup();
}

void StartListening(const Fd& fd) {
  EXPECT_EQ(::listen(Native(fd), 4), 0);
}

Fd AcceptWithin(const Fd& listener) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Native(listener), &readable);
  timeval limit{2, 0};
  if (::select(0, &readable, nullptr, nullptr, &limit) != 1) return Fd();
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return Fd();
  const SOCKET accepted = ::accept(Native(listener), nullptr, nullptr);
  if (accepted == INVALID_SOCKET) {
    WSACleanup();
    return Fd();
  }
  return Fd(static_cast<PeerHandle>(accepted));
}

void SendAll(const Fd& fd, const std::string& data) {
  ASSERT_EQ(::send(Native(fd), data.data(), static_cast<int>(data.size()), 0),
            static_cast<int>(data.size()));
}

void SendDatagram(const Fd& fd, std::uint16_t port, const std::string& data) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::sendto(Native(fd), data.data(), static_cast<int>(data.size()), 0,
                     reinterpret_cast<const sockaddr*>(&address), sizeof address),
            static_cast<int>(data.size()));
}

void CloseWithReset(Fd& fd) {
  const linger abort{1, 0};
  ::setsockopt(Native(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
               sizeof abort);
  fd.reset();
}

}  // namespace olma::testing
