#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace olma {

// What this process holds, for the long-run benchmark: open descriptors on Linux, open
// handles on Windows.
long OpenHandles();
// Resident memory (the working set on Windows), in KiB.
long ResidentKib();
// Heap blocks in use, in bytes.
std::size_t HeapInUseBytes();
// The heap that the kept trace takes: the launcher's trace and its trace window each keep
// every line, by design. The launcher's lines are measured as they are; the window's are
// copies of them, each on a heap block just large enough, in a list grown the same way.
std::size_t TraceHeapBytes(const std::vector<std::string>& lines);

}  // namespace olma
