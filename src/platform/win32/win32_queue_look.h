#pragma once

#include "platform/win32/win32_api.h"

namespace olma {

// Whether an event round looks at the thread's message queue now. Under Wine every look is a
// round trip to its server, tens of microseconds on a busy machine, and the unpacking runs a
// round after every 1024-byte chunk: a round looks at most once a millisecond, which no
// person and no timer notices, and always in the round after a wait.
class QueueLook {
 public:
  QueueLook() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    interval_ = frequency.QuadPart / 1000;
  }

  // True when a look is due; the next millisecond counts from here.
  bool Due() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (!forced_ && now.QuadPart - last_ < interval_) return false;
    forced_ = false;
    last_ = now.QuadPart;
    return true;
  }
  // After a wait something may have come: the next round looks whatever the time.
  void Force() { forced_ = true; }

 private:
  LONGLONG interval_ = 0;
  LONGLONG last_ = 0;
  bool forced_ = true;
};

}  // namespace olma
