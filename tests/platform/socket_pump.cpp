/*
 * Drives PosixSockets from a poll loop. Each pass asks it for the descriptors it waits on, polls
 * them until one is ready or the time left runs out, and then lets it dispatch. PumpFor runs for
 * the whole span, since its predicate never holds.
 */
#include "platform/socket_pump.h"

#include <poll.h>

#include <vector>

namespace olma::testing {

bool PumpUntil(PosixSockets& sockets, const std::function<bool()>& done,
               std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // done() is checked before the time, so work that completes in the last pass still returns
    // true; less than one millisecond left counts as none.
    if (left <= 0) return false;
    WaitList waits;
    sockets.CollectWaits(waits);
    std::vector<pollfd> polled;
    for (int fd : waits.readable) polled.push_back({fd, POLLIN, 0});
    for (int fd : waits.writable) polled.push_back({fd, POLLOUT, 0});
    ::poll(polled.data(), polled.size(), static_cast<int>(left));
    sockets.Dispatch();
  }
  return true;
}

void PumpFor(PosixSockets& sockets, std::chrono::milliseconds span) {
  PumpUntil(
      sockets, [] { return false; }, span);
}

}  // namespace olma::testing
