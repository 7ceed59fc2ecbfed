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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/launcher.h"
#include "discovery/find_host.h"
#include "discovery/search_host.h"
#include "probe/probe_machine.h"
#include "probe/process_holdings.h"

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

// SearchHost again and again against one host, as a long-running launcher would: after each
// search the open descriptors (handles on Windows), resident memory, heap in use and the heap
// the kept trace takes.
int Searches(Launcher& launcher, const std::string& ip, std::uint16_t port, int repeat) {
  for (int i = 1; i <= repeat; ++i) {
    launcher.settings.ip = ip;
    launcher.settings.port = port;
    SearchHost(launcher);
    const std::size_t trace_bytes = TraceHeapBytes(launcher.trace.lines());
    std::cout << "search=" << i << " fds=" << OpenHandles() << " rss_kib=" << ResidentKib()
              << " heap_bytes=" << HeapInUseBytes() << " trace_bytes=" << trace_bytes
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

  return WithProbeLauncher([&](Launcher& launcher) {
    if (mode == "searches") {
      launcher.settings.answer_timeout_ms = std::atoi(argv[5]);
      return Searches(launcher, value, static_cast<std::uint16_t>(number), std::atoi(argv[4]));
    }
    const int status = mode == "find"
                           ? Find(launcher, value, number > 0 ? number : 1)
                           : Search(launcher, value,
                                    static_cast<std::uint16_t>(number > 0 ? number : kDefaultPort));
    for (const std::string& line : launcher.trace.lines()) std::cout << "trace=" << line << "\n";
    return status;
  });
}

}  // namespace
}  // namespace olma

int main(int argc, char** argv) {
  return olma::Probe(argc, argv);
}
