#pragma once

#include <sys/types.h>

#include <string>

namespace olma::testing {

// A program the test starts and lets run beside it, in a folder, through the shell, its
// standard input closed and its output kept in files of that folder.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& folder, const std::string& command);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // Its exit status once it has ended; -1 when it has not ended within wait_ms (it is then
  // killed) or was killed by a signal.
  int Wait(int wait_ms);
  std::string Errors() const;

 private:
  std::string folder_;
  pid_t pid_ = -1;
};

}  // namespace olma::testing
