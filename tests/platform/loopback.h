#pragma once

// Raw loopback peers for the socket tests: the far end of every connection is a plain
// socket of the system's own, so what the backend does is seen from outside.

#include <cstdint>
#include <string>

#include "platform/sockets.h"

namespace olma::testing {

// The system's handle of a peer socket: a descriptor on Linux, a socket handle on
// Windows; -1 names none.
#ifdef _WIN32
using PeerHandle = std::intptr_t;
#else
using PeerHandle = int;
#endif

// A peer socket that closes itself.
class Fd {
 public:
  explicit Fd(PeerHandle fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd();
  PeerHandle get() const { return fd_; }
  PeerHandle release();
  void reset();

 private:
  PeerHandle fd_;
};

std::uint32_t Loopback();  // 127.0.0.1, network byte order
SocketAddress LoopbackAddress(std::uint16_t port);

// A TCP listener on 127.0.0.1 with a free port.
Fd ListenOnLoopback(std::uint16_t& port);
// Accepts one connection, waiting at most two seconds; -1 inside on time-out.
Fd AcceptWithin(const Fd& listener);
// A UDP socket bound to 127.0.0.1 with a free port.
Fd UdpOnLoopback(std::uint16_t& port);
// A loopback port on which nothing listens (it was free a moment ago).
std::uint16_t ClosedLoopbackPort();

void SendAll(const Fd& fd, const std::string& data);
void SendDatagram(const Fd& fd, std::uint16_t port, const std::string& data);
// Closes so that the peer sees a reset instead of an orderly end.
void CloseWithReset(Fd& fd);

}  // namespace olma::testing
