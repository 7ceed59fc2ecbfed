/*
 * Gives the local wall-clock time with its offset from UTC, and the computer's name, as read from
 * Windows.
 */
#include "platform/log_facts.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

namespace olma {
namespace {

constexpr long long kFileTimeUnitsPerMinute = 10'000'000LL * 60;

// Counts 100-nanosecond units, the FILETIME scale, so two times can be subtracted. A time that
// cannot be converted stays 0.
long long FileTimeUnits(const SYSTEMTIME& time) {
  FILETIME file_time{};
  SystemTimeToFileTime(&time, &file_time);
  return static_cast<long long>(file_time.dwHighDateTime) << 32 | file_time.dwLowDateTime;
}

}  // namespace

LocalTime NowLocalTime() {
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  SYSTEMTIME local = utc;
  // Both values come from one UTC reading. If the conversion fails, local stays equal to utc and
  // the offset is 0. Local 14:30 against UTC 12:30 gives 72,000,000,000 units, divided by
  // 600,000,000, which is 120 minutes.
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  LocalTime time;
  time.year = local.wYear;
  time.month = local.wMonth;
  time.day = local.wDay;
  time.hour = local.wHour;
  time.minute = local.wMinute;
  time.second = local.wSecond;
  time.millisecond = local.wMilliseconds;
  time.utc_offset_minutes =
      static_cast<int>((FileTimeUnits(local) - FileTimeUnits(utc)) / kFileTimeUnitsPerMinute);
  return time;
}

std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return {};
  // On success, size holds the length without the terminator, so the view holds only the name.
  return Utf8(std::wstring_view(name, size));
}

}  // namespace olma
