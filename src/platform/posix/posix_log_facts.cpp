/*
 * Gives local wall-clock time with milliseconds and the UTC offset, and the host name, for log
 * lines.
 */
#include <time.h>
#include <unistd.h>

#include <climits>

#include "platform/log_facts.h"

namespace olma {

LocalTime NowLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  LocalTime time;
  time.year = local.tm_year + 1900;
  time.month = local.tm_mon + 1;
  time.day = local.tm_mday;
  time.hour = local.tm_hour;
  time.minute = local.tm_min;
  time.second = local.tm_sec;
  time.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  // tm_gmtoff counts seconds east of UTC; for example, 7200 becomes 120.
  time.utc_offset_minutes = static_cast<int>(local.tm_gmtoff / 60);
  return time;
}

std::string ComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  // Passing one byte less than the buffer keeps its zeroed last byte as a terminator, even when
  // the name is cut short.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace olma
