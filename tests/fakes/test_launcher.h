#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/launcher.h"
#include "fakes/fake_system_query.h"
#include "fakes/fake_window_list.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_registry.h"
#include "fakes/native_backends.h"
#include "fakes/probe_sockets.h"
#include "fakes/temp_folder.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/loopback.h"

namespace olma::testing {

// Real files in a folder of the test's own that serves as the start folder and, as on a
// medium, the program folder, on a disk with as much free space as the test says. Writes
// and removals are noted in order.
class FolderFiles : public NativeFiles {
 public:
  explicit FolderFiles(const std::string& folder) : current(folder), program_folder(folder) {}
  std::string CurrentDirectory() override { return current; }
  std::string ProgramFolder() override { return program_folder; }
  bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) override {
    std::string noted = "write " + path + ":";
    for (const auto& line : lines) noted += " " + line;
    operations.push_back(noted);
    return NativeFiles::WriteTextLines(path, lines);
  }
  std::optional<std::string> MakeWorkFolder() override {
    if (no_work_folder) return std::nullopt;
    return NativeFiles::MakeWorkFolder();
  }
  std::unique_ptr<FileReader> OpenRead(const std::string& path) override {
    if (unreadable.contains(path)) return nullptr;
    return NativeFiles::OpenRead(path);
  }
  bool RemoveFile(const std::string& path) override {
    operations.push_back("remove " + path);
    return NativeFiles::RemoveFile(path);
  }
  bool MakeExecutable(const std::string& path) override {
    made_executable.push_back(path);
    return NativeFiles::MakeExecutable(path);
  }
  std::optional<std::int64_t> FreeBytesAvailable(const std::string& path) override {
    measured.push_back(path);
    if (on_measure) on_measure();
    if (next_free_bytes.empty()) return free_bytes;
    const auto bytes = next_free_bytes.front();
    next_free_bytes.pop_front();
    return bytes;
  }
  std::optional<std::int64_t> FreeBytesOnSystemDrive() override {
    measured.push_back("(system drive)");
    return system_free_bytes;
  }

  std::string current;
  std::string program_folder;
  std::vector<std::string> operations;
  std::vector<std::string> made_executable;
  bool no_work_folder = false;       // as when the temporary folder cannot be written
  std::set<std::string> unreadable;  // files that exist but cannot be opened
  // Measured one after the other, then free_bytes every time.
  std::deque<std::optional<std::int64_t>> next_free_bytes;
  std::optional<std::int64_t> free_bytes = 100'000'000'000;
  std::optional<std::int64_t> system_free_bytes = 200'000'000'000;
  std::vector<std::string> measured;
  std::function<void()> on_measure;  // told before each measurement of the product folder
};

// The machine folder's shell, with documents recorded instead of opened.
class RecordingShell : public MachineShell {
 public:
  using MachineShell::MachineShell;
  bool OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return opens;
  }

  std::vector<std::string> opened;
  bool opens = true;
};

// Whose tick the launcher and its toolkit see: the test's manual one, or the system's, for
// waits on real sockets and programs.
enum class Ticks { kManual, kLive };

// A launcher on the in-memory registry, the headless toolkit answering by rules, real
// sockets behind a probe, real processes, a fake system query and window list, a start
// folder and a machine folder of its own. Documents named in batch files open with the
// machine folder's script "open-document", when a test writes one.
struct TestLauncher {
  explicit TestLauncher(HeadlessOptions options = {}, Ticks ticks = Ticks::kManual)
      : ticking(ticks == Ticks::kLive ? static_cast<Clock&>(live_clock) : clock),
        files(medium.path()),
        shell(machine.path()),
        processes(machine / "open-document"),
        toolkit(options, ticking, out, err),
        sockets(real_sockets),
        launcher(Platform{registry, files, ticking, shell, toolkit, sockets, processes,
                          system_query, window_list}) {
    AttachSocketsToToolkit(real_sockets, toolkit);
    // A fixed loopback host where nothing listens: a pass never searches the machine's own
    // network, and a host simulator left on the default port cannot answer it.
    registry.WriteText(kProductKey, "IP", "127.0.0.1");
    registry.WriteText(kProductKey, "Port", std::to_string(ClosedLoopbackPort()));
  }

  const std::vector<std::string>& trace() const { return launcher.trace.lines(); }
  bool Traced(const std::string& line) const {
    for (const auto& l : trace()) {
      if (l == line) return true;
    }
    return false;
  }

  TempFolder medium;
  TempFolder machine;
  ManualClock clock;
  NativeClock live_clock;
  Clock& ticking;
  MemoryRegistry registry;
  FolderFiles files;
  RecordingShell shell;
  MachineProcesses processes;
  std::ostringstream out;
  std::ostringstream err;
  HeadlessToolkit toolkit;
  NativeSockets real_sockets;  // after the toolkit: detaches itself before the toolkit goes
  ProbeSockets sockets;
  FakeSystemQuery system_query;
  FakeWindowList window_list;
  Launcher launcher;
};

}  // namespace olma::testing
