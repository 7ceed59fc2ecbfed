#pragma once

#include <cstdint>
#include <vector>

namespace olma {

// Native handles a wait sleeps on: descriptors on Linux, objects that become signalled
// (a process's handle) on Windows.
struct WaitList {
  std::vector<int> readable;
  std::vector<int> writable;
  std::vector<std::intptr_t> signalled;
};

// Something besides the person at the screen that the toolkit's wait sleeps on and
// delivers from: socket readiness, the end of a started program.
class EventSource {
 public:
  virtual ~EventSource() = default;
  // Adds the handles whose readiness means there may be something to deliver.
  virtual void CollectWaits(WaitList& waits) = 0;
  // Delivers whatever is ready now, without blocking.
  virtual void Dispatch() = 0;
};

}  // namespace olma
