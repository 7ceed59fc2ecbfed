// The loopback helpers that need nothing of the system beyond loopback_system.h.

#include "platform/loopback.h"

#include <cstring>
#include <utility>

#include "platform/loopback_system.h"

namespace olma::testing {

// Without the self-move guard, reset would close the handle before release could take it back.
Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

Fd::~Fd() {
  reset();
}

// Hands the handle over without closing it and leaves this Fd at -1.
PeerHandle Fd::release() {
  return std::exchange(fd_, -1);
}

void Fd::reset() {
  // Only non-negative handles are closed, so a second reset does nothing.
  if (fd_ >= 0) ClosePeer(fd_);
  fd_ = -1;
}

std::uint32_t Loopback() {
  const std::uint8_t bytes[4] = {127, 0, 0, 1};
  std::uint32_t address = 0;
  // memcpy lays the bytes out in memory as 127, 0, 0, 1, which is network byte order on any host.
  std::memcpy(&address, bytes, sizeof address);
  return address;
}

SocketAddress LoopbackAddress(std::uint16_t port) {
  return SocketAddress{AddressFamily::kInet, HostToNetwork16(port), Loopback()};
}

// port is an output: it receives the port the system chose.
Fd ListenOnLoopback(std::uint16_t& port) {
  Fd fd = BoundOnLoopback(true, port);
  StartListening(fd);
  return fd;
}

Fd UdpOnLoopback(std::uint16_t& port) {
  return BoundOnLoopback(false, port);
}

std::uint16_t ClosedLoopbackPort() {
  std::uint16_t port = 0;
  // The returned Fd is a temporary that closes at the end of the statement, so nothing listens on
  // the port afterwards.
  BoundOnLoopback(true, port);
  return port;
}

}  // namespace olma::testing
