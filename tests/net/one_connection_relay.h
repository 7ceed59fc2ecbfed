#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/loopback.h"

namespace olma::testing {

// A loopback port that passes its first connection on to a host on another loopback port and
// stops listening the moment it takes that connection: a host that answers one search and is
// gone for the next. Gives up waiting after half a minute.
class OneConnectionRelay {
 public:
  explicit OneConnectionRelay(std::uint16_t host_port);
  ~OneConnectionRelay();
  OneConnectionRelay(const OneConnectionRelay&) = delete;
  OneConnectionRelay& operator=(const OneConnectionRelay&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  void Run(std::uint16_t host_port);

  std::uint16_t port_ = 0;  // set by the listener's making, so before it
  Fd listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace olma::testing
