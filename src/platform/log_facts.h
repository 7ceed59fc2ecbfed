#pragma once

#include <string>

namespace olma {

// The wall-clock time of this computer's time zone.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int utc_offset_minutes = 0;  // east of UTC positive
};

// What a log file names besides the trace: when each line was written, and where.
LocalTime NowLocalTime();
// The computer's network name; empty when the system does not tell it.
std::string ComputerName();

}  // namespace olma
