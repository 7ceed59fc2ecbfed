/*
 * A clock whose millisecond ticks come from the system's monotonic clock.
 */
#pragma once

#include "platform/clock.h"

namespace olma {

class PosixClock : public Clock {
 public:
  std::int64_t TickMs() override;
};

}  // namespace olma
