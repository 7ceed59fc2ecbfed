#pragma once

#include <map>
#include <memory>

#include "platform/processes.h"

namespace olma {

// Programs started with CreateProcess; a batch file (".bat", ".cmd") runs through the
// command interpreter, which reads it in the OEM code page. Handles are numbers of our own, never
// reused, so a stale handle names no process.
class Win32Processes : public Processes {
 public:
  Win32Processes() = default;
  // Lets go of every process still open; none is ended.
  ~Win32Processes() override;
  Win32Processes(const Win32Processes&) = delete;
  Win32Processes& operator=(const Win32Processes&) = delete;

  ProcessHandle Start(const std::string& command_line, const std::string& working_folder) override;
  DocumentBatch WriteDocumentBatch(const std::string& batch_path,
                                   const std::string& document) override;
  std::optional<std::uint32_t> ExitCode(ProcessHandle process) override;
  bool HasEnded(ProcessHandle process) override;
  EventSource* EndEvent(ProcessHandle process) override;
  void Close(ProcessHandle process) override;

 private:
  // A started program's handle: the toolkit's wait sleeps on it until it is signalled.
  class Child : public EventSource {
   public:
    explicit Child(void* process) : process_(process) {}
    ~Child() override;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    void* process() const { return process_; }
    // Whether the process has ended; once seen, the end stays seen.
    bool Ended();
    // Listed until its end has been seen: an end that comes between a look at the process
    // and the wait still wakes the wait.
    void CollectWaits(WaitList& waits) override;
    // The end needs no delivery beyond being seen: the waiting loop reads the exit code.
    void Dispatch() override { Ended(); }

   private:
    void* process_;
    bool end_seen_ = false;
  };

  Child* Find(ProcessHandle process);

  ProcessHandle next_handle_ = 1;
  std::map<ProcessHandle, std::unique_ptr<Child>> children_;
};

}  // namespace olma
