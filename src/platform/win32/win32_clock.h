#pragma once

#include "platform/clock.h"

namespace olma {

class Win32Clock : public Clock {
 public:
  // The system's millisecond tick (64 bits: it never wraps).
  std::int64_t TickMs() override;
};

}  // namespace olma
