#pragma once

#include <cstdint>

namespace olma {

// The millisecond tick that every time-out and elapsed-time trace uses.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; never goes back.
  virtual std::int64_t TickMs() = 0;
};

}  // namespace olma
