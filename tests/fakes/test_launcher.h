#pragma once

#include <deque>
#include <memory>
#include <sstream>
#include <string>

#include "core/launcher.h"
#include "fakes/fake_system_query.h"
#include "fakes/fake_window_list.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_registry.h"
#include "fakes/temp_folder.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_shell.h"

namespace olma::testing {

// Real files in a folder of the test's own that serves as the start folder, on a disk
// with as much free space as the test says.
class FolderFiles : public PosixFiles {
 public:
  explicit FolderFiles(std::string current) : current_(std::move(current)) {}
  std::string CurrentDirectory() override { return current_; }
  std::optional<std::int64_t> FreeBytesAvailable(const std::string& path) override {
    measured.push_back(path);
    if (next_free_bytes.empty()) return free_bytes;
    const auto bytes = next_free_bytes.front();
    next_free_bytes.pop_front();
    return bytes;
  }

  // Measured one after the other, then free_bytes every time.
  std::deque<std::optional<std::int64_t>> next_free_bytes;
  std::optional<std::int64_t> free_bytes = 100'000'000'000;
  std::vector<std::string> measured;

 private:
  std::string current_;
};

// The machine folder's shell, with documents recorded instead of opened.
class RecordingShell : public PosixShell {
 public:
  using PosixShell::PosixShell;
  bool OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return opens;
  }

  std::vector<std::string> opened;
  bool opens = true;
};

// A launcher on the in-memory registry, the manual clock, the headless toolkit answering
// by rules, a start folder and a machine folder of its own.
struct TestLauncher {
  explicit TestLauncher(HeadlessOptions options = {})
      : files(medium.path()),
        shell(machine.path()),
        toolkit(options, clock, out, err),
        launcher(Platform{registry, files, clock, shell, toolkit, system_query, window_list}) {}

  const std::vector<std::string>& trace() const { return launcher.trace.lines(); }
  bool Traced(const std::string& line) const {
    for (const auto& l : trace()) {
      if (l == line) return true;
    }
    return false;
  }

  TempFolder medium;
  TempFolder machine;
  MemoryRegistry registry;
  FolderFiles files;
  ManualClock clock;
  RecordingShell shell;
  std::ostringstream out;
  std::ostringstream err;
  HeadlessToolkit toolkit;
  FakeSystemQuery system_query;
  FakeWindowList window_list;
  Launcher launcher;
};

}  // namespace olma::testing
