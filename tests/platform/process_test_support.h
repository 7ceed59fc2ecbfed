#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/processes.h"

namespace olma::test_support {

// A private temporary folder for the small programs and files a test starts and reads.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(std::string_view name) const;
  // Writes an executable /bin/sh script; returns its path.
  std::string WriteScript(std::string_view name, std::string_view body) const;
  // Writes a plain file (not executable); returns its path.
  std::string WriteFile(std::string_view name, std::string_view content) const;
  std::string ReadFile(std::string_view name) const;

 private:
  std::string path_;
};

// A script that writes each of its arguments as "[argument]" on a line of file_name.
std::string WriteRecorder(const TestFolder& folder, std::string_view name,
                          std::string_view file_name);

// Sleeps on the process's end event until it has ended; false if it did not end in time.
bool WaitForEnd(Processes& processes, ProcessHandle process);

// Whether pid has ended and is waiting to be reaped; waits a while for it to get there.
bool BecomesZombie(pid_t pid);
// Whether pid is no longer a child of this process that could be reaped.
bool IsReaped(pid_t pid);

}  // namespace olma::test_support
