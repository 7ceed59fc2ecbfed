/*
 * Measures, from /proc and glibc's malloc, what this process holds: descriptors, resident memory
 * and heap in use. It also estimates the heap that a list of kept trace lines takes, counting each
 * line both as stored and as a copy.
 */
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "probe/process_holdings.h"

namespace olma {

long OpenHandles() {
  DIR* listing = opendir("/proc/self/fd");
  if (!listing) return -1;
  long count = 0;
  while (const dirent* entry = readdir(listing)) count += entry->d_name[0] != '.';
  closedir(listing);
  return count - 1;  // the listing's own
}

long ResidentKib() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  // The second field of statm is resident pages. With 4096-byte pages, each page counts as 4 KiB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::size_t HeapInUseBytes() {
  return mallinfo2().uordblks;
}

std::size_t TraceHeapBytes(const std::vector<std::string>& lines) {
  constexpr std::size_t kBlockHeader = sizeof(std::size_t);
  constexpr std::size_t kSmallString = 15;  // kept inside the string itself
  auto block = [](const void* data) {
    return malloc_usable_size(const_cast<void*>(data)) + kBlockHeader;
  };
  auto block_for = [](std::size_t request) {
    // Rounds the request plus its header up to a multiple of 16, with a minimum of 32. For a
    // 20-character line the request is 21, and 21 + 8 + 15 = 44 rounds down to 32. For a
    // 40-character line it gives 64.
    return std::max<std::size_t>(32, (request + kBlockHeader + 15) & ~std::size_t{15});
  };
  // The vector's array is counted twice, once for the launcher's list and once for the window's
  // list, which grows the same way.
  std::size_t bytes = lines.empty() ? 0 : 2 * block(lines.data());
  for (const std::string& line : lines) {
    // A capacity above 15 means the characters live in a heap block of their own.
    if (line.capacity() > kSmallString) bytes += block(line.data());
    // The copy asks for just the characters and their terminator, so it is sized from size(), not
    // from capacity().
    if (line.size() > kSmallString) bytes += block_for(line.size() + 1);
  }
  return bytes;
}

}  // namespace olma
