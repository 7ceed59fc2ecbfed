#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "core/launcher.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_registry.h"
#include "fakes/temp_folder.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_shell.h"

namespace olma::testing {

// Real files in a folder of the test's own that serves as the start folder.
class FolderFiles : public PosixFiles {
 public:
  explicit FolderFiles(std::string current) : current_(std::move(current)) {}
  std::string CurrentDirectory() override { return current_; }

 private:
  std::string current_;
};

// A launcher on the in-memory registry, the manual clock, the headless toolkit answering
// by rules, a start folder and a machine folder of its own.
struct TestLauncher {
  explicit TestLauncher(HeadlessOptions options = {})
      : files(medium.path()),
        shell(machine.path()),
        toolkit(options, clock, out, err),
        launcher(Platform{registry, files, clock, shell, toolkit}) {}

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
  PosixShell shell;
  std::ostringstream out;
  std::ostringstream err;
  HeadlessToolkit toolkit;
  Launcher launcher;
};

}  // namespace olma::testing
