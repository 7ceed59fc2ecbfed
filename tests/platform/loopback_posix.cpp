// The loopback peers on Linux sockets.

#include "platform/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/loopback_system.h"

namespace olma::testing {
namespace {

// getsockname reports the port the kernel assigned; its result is not checked.
std::uint16_t BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

}  // namespace

Fd BoundOnLoopback(bool stream, std::uint16_t& port) {
  Fd fd(::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0));
  // Value-initialising leaves sin_port at zero, which asks the kernel for a free port.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // EXPECT rather than ASSERT, since this function returns a value: a failed bind is recorded and
  // the Fd is still returned.
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  port = BoundPort(fd.get());
  return fd;
}

void ClosePeer(PeerHandle handle) {
  ::close(handle);
}

void StartListening(const Fd& fd) {
  // The backlog is 4 pending connections.
  EXPECT_EQ(::listen(fd.get(), 4), 0);
}

Fd AcceptWithin(const Fd& listener) {
  pollfd entry{listener.get(), POLLIN, 0};
  // Waits 2000 ms. On time-out or a poll error the result is Fd(), which holds -1.
  if (::poll(&entry, 1, 2000) != 1) return Fd();
  return Fd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

void SendAll(const Fd& fd, const std::string& data) {
  // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE. A
  // single send must take every byte.
  ASSERT_EQ(::send(fd.get(), data.data(), data.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(data.size()));
}

void SendDatagram(const Fd& fd, std::uint16_t port, const std::string& data) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port and address are both turned from host to network byte order.
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::sendto(fd.get(), data.data(), data.size(), 0,
                     reinterpret_cast<const sockaddr*>(&address), sizeof address),
            static_cast<ssize_t>(data.size()));
}

void CloseWithReset(Fd& fd) {
  // Linger on with a zero timeout makes close drop unsent data and send a reset instead of an
  // orderly end.
  const linger abort{1, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  fd.reset();
}

}  // namespace olma::testing
