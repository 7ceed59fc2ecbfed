#pragma once

#include "platform/clock.h"

namespace olma::testing {

// A tick that moves only when the test moves it.
class ManualClock : public Clock {
 public:
  std::int64_t TickMs() override { return now_ms; }
  void Advance(std::int64_t ms) { now_ms += ms; }
  std::int64_t now_ms = 1000;
};

}  // namespace olma::testing
