#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/posix_child.h"
#include "platform/processes.h"

namespace olma {

// Programs started with the Windows rules for command lines; a batch file runs as one
// /bin/sh process that reads its lines.
class PosixProcesses : public Processes {
 public:
  // document_opener opens the documents that batch lines name.
  explicit PosixProcesses(std::string document_opener = "xdg-open")
      : document_opener_(std::move(document_opener)) {}
  // Lets go of every process still open; none is ended.
  ~PosixProcesses() override;
  PosixProcesses(const PosixProcesses&) = delete;
  PosixProcesses& operator=(const PosixProcesses&) = delete;

  // Receives a line for each document a batch file names that no program here can open:
  // the batch runs on without it.
  void SetNote(std::function<void(const std::string&)> note) { note_ = std::move(note); }

  ProcessHandle Start(const std::string& command_line) override;
  std::optional<std::uint32_t> ExitCode(ProcessHandle process) override;
  bool HasEnded(ProcessHandle process) override;
  EventSource* EndEvent(ProcessHandle process) override;
  void Close(ProcessHandle process) override;

 private:
  std::string NoOpenerNote(const std::string& document) const;
  PosixChild* Find(ProcessHandle process);
  void ReapLetGo();

  std::string document_opener_;
  std::function<void(const std::string&)> note_;
  // Handles are never reused, so a stale handle names no process.
  ProcessHandle next_handle_ = 1;
  std::map<ProcessHandle, std::unique_ptr<PosixChild>> children_;
  // Closed while still running: reaped on later calls once they have ended, so that no
  // zombie stays behind.
  std::vector<pid_t> let_go_;
};

}  // namespace olma
