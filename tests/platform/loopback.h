#pragma once

// Raw loopback peers and a poll loop for the socket tests: the far end of every
// connection is a plain descriptor, so what the backend does is seen from outside.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/posix/posix_sockets.h"

namespace olma::testing {

// A descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd();
  int get() const { return fd_; }
  int release();
  void reset();

 private:
  int fd_;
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

// Runs the toolkit's part: waits on what CollectWaits names, then Dispatch, until done()
// or the time is up. Returns done().
bool PumpUntil(PosixSockets& sockets, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(2));
void PumpFor(PosixSockets& sockets, std::chrono::milliseconds span);

}  // namespace olma::testing
