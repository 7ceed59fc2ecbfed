#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/event_source.h"

namespace olma {

// 0 names no process: the start failed.
using ProcessHandle = std::intptr_t;

// The exit code a process reads while it runs.
inline constexpr std::uint32_t kStillActive = 259;

enum class DocumentBatch { kWritten, kNotCarried, kFailed };

// Starting the programs of the hand-off and watching them end.
class Processes {
 public:
  virtual ~Processes() = default;

  // Starts a whole command line (program path and arguments, or a batch file) as a new
  // process in the given working folder; 0 when it could not be started (also when the
  // folder cannot be entered: a program never runs in some other folder instead).
  virtual ProcessHandle Start(const std::string& command_line,
                              const std::string& working_folder) = 0;

  // Writes a one-line batch file that opens the document when it runs, with the path in
  // the form the command interpreter takes whole, whatever characters it holds.
  // kNotCarried when no such line exists for this path (nothing is written then): the
  // document has to be opened another way.
  virtual DocumentBatch WriteDocumentBatch(const std::string& batch_path,
                                           const std::string& document) = 0;

  // kStillActive while the process runs, then its exit code; nullopt for a handle that
  // names no process.
  virtual std::optional<std::uint32_t> ExitCode(ProcessHandle process) = 0;

  // Whether the process has ended. A program may itself end with kStillActive, so this,
  // not the exit code, tells that it is over. True for a handle that names no process.
  virtual bool HasEnded(ProcessHandle process) = 0;

  // Wakes the toolkit's wait when the process ends; valid until the handle is closed,
  // nullptr for a handle that names no process.
  virtual EventSource* EndEvent(ProcessHandle process) = 0;

  // Lets go of the process without ending it. Closing a handle twice is harmless.
  virtual void Close(ProcessHandle process) = 0;
};

}  // namespace olma
