#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/loopback.h"

namespace olma::testing {

// A loopback port that passes its first connection on to a host on another loopback port and
// stops listening the moment it takes that connection: a host that answers one search and is
// gone for the next. Gives up waiting after half a minute.
// With hold_answers the host's bytes wait in the relay until the test lets them through: an
// answer that comes late by exactly as much as the test says.
class OneConnectionRelay {
 public:
  explicit OneConnectionRelay(std::uint16_t host_port, bool hold_answers = false);
  ~OneConnectionRelay();
  OneConnectionRelay(const OneConnectionRelay&) = delete;
  OneConnectionRelay& operator=(const OneConnectionRelay&) = delete;

  std::uint16_t port() const { return port_; }
  // Lets the host's next count bytes through once they have come; true when they have been
  // passed on, false when they did not come within ten seconds.
  bool Release(std::size_t count);

 private:
  void Run(std::uint16_t host_port);
  // Passes on what is held and released; false when the launcher's side has ended.
  bool PassReleased(int client);

  std::uint16_t port_ = 0;  // set by the listener's making, so before it
  Fd listener_;
  bool hold_answers_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;  // guards what follows
  std::condition_variable passed_on_;
  std::string held_;
  std::size_t released_ = 0;  // bytes let through, counted from the first
  std::size_t passed_ = 0;    // bytes passed on
  std::thread thread_;
};

}  // namespace olma::testing
