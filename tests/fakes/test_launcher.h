#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/launcher.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_registry.h"
#include "fakes/temp_folder.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/posix_shell.h"

namespace olma::testing {

// Real files in a folder of the test's own that serves as the start folder and, as on a
// medium, the program folder. Writes and removals are noted in order.
class FolderFiles : public PosixFiles {
 public:
  explicit FolderFiles(const std::string& folder) : current(folder), program_folder(folder) {}
  std::string CurrentDirectory() override { return current; }
  std::string ProgramFolder() override { return program_folder; }
  bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) override {
    std::string noted = "write " + path + ":";
    for (const auto& line : lines) noted += " " + line;
    operations.push_back(noted);
    return PosixFiles::WriteTextLines(path, lines);
  }
  std::optional<std::string> MakeWorkFolder() override {
    if (no_work_folder) return std::nullopt;
    return PosixFiles::MakeWorkFolder();
  }
  bool RemoveFile(const std::string& path) override {
    operations.push_back("remove " + path);
    return PosixFiles::RemoveFile(path);
  }

  std::string current;
  std::string program_folder;
  std::vector<std::string> operations;
  bool no_work_folder = false;  // as when the temporary folder cannot be written
};

// A launcher on the in-memory registry, the manual clock (or the one given), the headless
// toolkit answering by rules, real processes, a start folder and a machine folder of its
// own. Documents open with the machine folder's script "open-document", when a test writes
// one.
struct TestLauncher {
  explicit TestLauncher(HeadlessOptions options = {}, Clock* tick = nullptr)
      : files(medium.path()),
        shell(machine.path()),
        processes(machine / "open-document"),
        toolkit(options, tick ? *tick : clock, out, err),
        launcher(Platform{registry, files, tick ? *tick : clock, shell, toolkit, processes}) {}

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
  PosixProcesses processes;
  std::ostringstream out;
  std::ostringstream err;
  HeadlessToolkit toolkit;
  Launcher launcher;
};

}  // namespace olma::testing
