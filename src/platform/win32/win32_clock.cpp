/*
 * Reads the system's 64-bit millisecond tick for the platform clock.
 */
#include "platform/win32/win32_clock.h"

#include "platform/win32/win32_api.h"

namespace olma {

std::int64_t Win32Clock::TickMs() {
  return static_cast<std::int64_t>(GetTickCount64());
}

}  // namespace olma
