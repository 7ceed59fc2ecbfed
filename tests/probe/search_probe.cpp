// Runs the launcher's own host search once (or a number of times) and prints what it found,
// line by line as key=value, followed by the trace. Namespace tests and the benchmark run it
// inside network namespaces of their own.
//
//   olma-search-probe find NAME [REPEAT]   FindHost with the name sought
//   olma-search-probe search IP [PORT]     SearchHost with these settings
//   olma-search-probe searches IP PORT REPEAT ANSWER_TIMEOUT_MS
//                                          SearchHost REPEAT times in this one process, each
//                                          followed by a line of what the process holds; no
//                                          trace printed

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/launcher.h"
#include "discovery/find_host.h"
#include "discovery/search_host.h"
#include "fakes/memory_registry.h"
#include "fakes/temp_folder.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/headless/headless_window_list.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/posix_sockets.h"
#include "platform/posix/posix_system_query.h"

namespace olma {
namespace {

int Usage() {
  std::cerr << "usage: olma-search-probe find NAME [REPEAT] | search IP [PORT]\n"
               "       olma-search-probe searches IP PORT REPEAT ANSWER_TIMEOUT_MS\n";
  return 64;
}

std::string Hex(std::uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

int Find(Launcher& launcher, const std::string& name, int repeat) {
  IPC_Address found;
  for (int i = 0; i < repeat; ++i) {
    const auto start = std::chrono::steady_clock::now();
    found = FindHost(launcher, name);
    const auto spent = std::chrono::steady_clock::now() - start;
    std::cout << "elapsed_us="
              << std::chrono::duration_cast<std::chrono::microseconds>(spent).count() << "\n";
  }
  std::cout << "valid=" << found.Valid << "\nip=" << found.IP << "\nport=" << found.Port << "\n";
  return 0;
}

int Search(Launcher& launcher, const std::string& ip, std::uint16_t port) {
  launcher.settings.ip = ip;
  launcher.settings.port = port;
  SearchHost(launcher);
  std::cout << "ip=" << launcher.settings.ip << "\nport=" << launcher.settings.port
            << "\nipc_type=" << launcher.search.ipc_type
            << "\nstatus=" << Hex(launcher.net.status_record.IpcStatus())
            << "\nlabel=" << launcher.forms.frm1.lbl_ret.caption << "\n";
  return 0;
}

// Descriptors this process has open.
int OpenDescriptors() {
  DIR* listing = opendir("/proc/self/fd");
  if (!listing) return -1;
  int count = 0;
  while (const dirent* entry = readdir(listing)) count += entry->d_name[0] != '.';
  closedir(listing);
  return count - 1;  // the listing's own
}

// Resident memory in KiB.
long ResidentKib() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The heap that the kept trace takes: the launcher's trace and its trace window each keep
// every line, by design. The launcher's lines are measured as they are; the window's are
// copies of them, each on a heap block just large enough, in a list grown the same way.
std::size_t TraceHeapBytes(const std::vector<std::string>& lines) {
  constexpr std::size_t kBlockHeader = sizeof(std::size_t);
  constexpr std::size_t kSmallString = 15;  // kept inside the string itself
  auto block = [](const void* data) {
    return malloc_usable_size(const_cast<void*>(data)) + kBlockHeader;
  };
  auto block_for = [](std::size_t request) {
    return std::max<std::size_t>(32, (request + kBlockHeader + 15) & ~std::size_t{15});
  };
  std::size_t bytes = lines.empty() ? 0 : 2 * block(lines.data());
  for (const std::string& line : lines) {
    if (line.capacity() > kSmallString) bytes += block(line.data());
    if (line.size() > kSmallString) bytes += block_for(line.size() + 1);
  }
  return bytes;
}

// SearchHost again and again against one host, as a long-running launcher would: after each
// search the open descriptors, resident memory, heap in use and the heap the kept trace takes.
int Searches(Launcher& launcher, const std::string& ip, std::uint16_t port, int repeat) {
  for (int i = 1; i <= repeat; ++i) {
    launcher.settings.ip = ip;
    launcher.settings.port = port;
    SearchHost(launcher);
    const std::size_t trace_bytes = TraceHeapBytes(launcher.trace.lines());
    std::cout << "search=" << i << " fds=" << OpenDescriptors() << " rss_kib=" << ResidentKib()
              << " heap_bytes=" << mallinfo2().uordblks << " trace_bytes=" << trace_bytes
              << " ipc_type=" << launcher.search.ipc_type << "\n";
  }
  return 0;
}

int Probe(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  const std::string value = argv[2];
  const int number = argc > 3 ? std::atoi(argv[3]) : 0;
  if (mode != "find" && mode != "search" && mode != "searches") return Usage();
  if (mode == "searches" && argc != 6) return Usage();

  MemoryRegistry registry;
  PosixFiles files;
  PosixClock clock;
  testing::TempFolder machine;
  PosixShell shell(machine.path());
  PosixProcesses processes;
  std::ostringstream quiet;
  HeadlessToolkit toolkit(HeadlessOptions{}, clock, quiet, quiet);
  PosixSockets sockets;  // after the toolkit: detaches itself before the toolkit goes
  sockets.AttachToolkit(&toolkit);
  PosixSystemQuery system_query(machine.path());
  HeadlessWindowList window_list(toolkit);
  Launcher launcher(Platform{registry, files, clock, shell, toolkit, sockets, processes,
                             system_query, window_list});
  toolkit.LoadForm(launcher.forms.frm1);
  toolkit.LoadForm(launcher.forms.frm2);

  if (mode == "searches") {
    launcher.settings.answer_timeout_ms = std::atoi(argv[5]);
    return Searches(launcher, value, static_cast<std::uint16_t>(number), std::atoi(argv[4]));
  }
  const int status =
      mode == "find"
          ? Find(launcher, value, number > 0 ? number : 1)
          : Search(launcher, value, static_cast<std::uint16_t>(number > 0 ? number : kDefaultPort));
  for (const std::string& line : launcher.trace.lines()) std::cout << "trace=" << line << "\n";
  return status;
}

}  // namespace
}  // namespace olma

int main(int argc, char** argv) {
  return olma::Probe(argc, argv);
}
