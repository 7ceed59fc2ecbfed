/*
 * Milliseconds from the monotonic clock, which setting the wall time does not move.
 */
#include "platform/posix/posix_clock.h"

#include <time.h>

namespace olma {

std::int64_t PosixClock::TickMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace olma
