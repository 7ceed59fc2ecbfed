#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <malloc.h>

#include <cstdint>

#include "probe/process_holdings.h"

namespace olma {

namespace {

// Handle values are multiples of four from four up; a value is open when the system has
// information about it.
long HandlesInTable() {
  constexpr std::uintptr_t kLastLooked = 1 << 16;
  long count = 0;
  for (std::uintptr_t value = 4; value < kLastLooked; value += 4) {
    DWORD flags = 0;
    count += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
  }
  return count;
}

}  // namespace

long OpenHandles() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) return -1;
  // A running process always holds some handles: a count of none is a system that does not
  // keep the count (Wine), where the table is read instead.
  return count > 0 ? static_cast<long>(count) : HandlesInTable();
}

long ResidentKib() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<long>(counters.WorkingSetSize / 1024);
}

std::size_t HeapInUseBytes() {
  std::size_t bytes = 0;
  _HEAPINFO entry{};
  while (_heapwalk(&entry) == _HEAPOK) {
    if (entry._useflag == _USEDENTRY) bytes += entry._size;
  }
  return bytes;
}

std::size_t TraceHeapBytes(const std::vector<std::string>& lines) {
  constexpr std::size_t kSmallString = 15;  // kept inside the string itself
  std::size_t bytes = lines.empty() ? 0 : 2 * _msize(const_cast<std::string*>(lines.data()));
  for (const std::string& line : lines) {
    if (line.capacity() > kSmallString) {
      // The window's copy asks for what the line holds; the heap rounds as for the original.
      bytes += 2 * _msize(const_cast<char*>(line.data()));
    }
  }
  return bytes;
}

}  // namespace olma
