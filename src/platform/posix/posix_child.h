#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/event_source.h"
#include "platform/processes.h"

namespace olma {

// One started program: its process id, a pidfd that becomes readable when it ends, and
// its exit code once it has been reaped.
class PosixChild : public EventSource {
 public:
  // Starts file (looked up on PATH when it holds no slash) with the words argv in the
  // working folder; nullptr when it cannot be started or the folder cannot be entered. The
  // program gets no descriptor of ours but the standard three, and default signal handling.
  static std::unique_ptr<PosixChild> Spawn(const std::string& file,
                                           const std::vector<std::string>& argv,
                                           const std::string& working_folder);

  PosixChild(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  // Closes the pidfd; a child still running is not reaped here.
  ~PosixChild() override;
  PosixChild(const PosixChild&) = delete;
  PosixChild& operator=(const PosixChild&) = delete;

  // Reaps the child when it has ended.
  bool Ended();
  // kStillActive while it runs.
  std::uint32_t ExitCode();
  pid_t pid() const { return pid_; }

  void CollectWaits(WaitList& waits) override;
  void Dispatch() override;

 private:
  pid_t pid_;
  int pidfd_;  // -1 where the kernel offers none: the waits then end by their time-out
  bool ended_ = false;
  std::uint32_t exit_code_ = kStillActive;
};

// Reaps pid if it has ended, without blocking; true when it is gone.
bool ReapIfEnded(pid_t pid);

}  // namespace olma
