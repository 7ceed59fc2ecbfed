/*
 * Starts child processes and tracks them behind numeric handles. Start splits the command line,
 * then either runs a batch file as a shell script built from its lines or spawns the named program
 * with the words as its arguments, and stores the child under a new handle. ExitCode, HasEnded and
 * EndEvent look the child up by handle. Close drops it; if it is still running, its pid goes to
 * let_go_ so that later calls can reap it. Start, Close and the destructor each sweep that list.
 */
#include "platform/posix/posix_processes.h"

#include "platform/posix/batch_script.h"
#include "platform/posix/split_command_line.h"

namespace olma {
namespace {

constexpr char kShell[] = "/bin/sh";

}  // namespace

std::string PosixProcesses::NoOpenerNote(const std::string& document) const {
  const auto slash = document.rfind('/');
  const std::string name = slash == std::string::npos ? document : document.substr(slash + 1);
  // The folder keeps its trailing slash: for "/tmp/a.txt" the note says a.txt is in /tmp/, and a
  // bare name gives ".".
  const std::string folder = slash == std::string::npos ? "." : document.substr(0, slash + 1);
  return "No program opens documents here (" + document_opener_ + " is missing): " + name +
         " is in " + folder;
}

PosixProcesses::~PosixProcesses() {
  while (!children_.empty()) Close(children_.begin()->first);
  ReapLetGo();
}

ProcessHandle PosixProcesses::Start(const std::string& command_line) {
  // Reaping here collects children that were closed while still running, even if Close is never
  // called again.
  ReapLetGo();
  const std::vector<std::string> words = SplitCommandLine(command_line);
  if (words.empty() || words.front().empty()) return 0;

  std::unique_ptr<PosixChild> child;
  if (IsBatchFile(words.front())) {
    std::vector<std::string> unopened;
    const auto script = ShellScriptForBatch(words.front(), document_opener_, unopened);
    if (!script) return 0;
    if (note_) {
      for (const std::string& document : unopened) note_(NoOpenerNote(document));
    }
    // The batch path as the script's name puts it into the shell's messages.
    child = PosixChild::Spawn(kShell, {kShell, "-c", *script, words.front()});
  } else {
    child = PosixChild::Spawn(words.front(), words);
  }
  if (!child) return 0;

  // Handles count up from 1, so 0 stays free as the value Start returns on failure.
  const ProcessHandle handle = next_handle_++;
  children_.emplace(handle, std::move(child));
  return handle;
}

std::optional<std::uint32_t> PosixProcesses::ExitCode(ProcessHandle process) {
  PosixChild* child = Find(process);
  if (!child) return std::nullopt;
  return child->ExitCode();
}

bool PosixProcesses::HasEnded(ProcessHandle process) {
  PosixChild* child = Find(process);
  // An unknown or closed handle counts as ended.
  return !child || child->Ended();
}

EventSource* PosixProcesses::EndEvent(ProcessHandle process) {
  return Find(process);
}

void PosixProcesses::Close(ProcessHandle process) {
  const auto found = children_.find(process);
  if (found == children_.end()) return;
  if (!found->second->Ended()) let_go_.push_back(found->second->pid());
  children_.erase(found);
  ReapLetGo();
}

PosixChild* PosixProcesses::Find(ProcessHandle process) {
  const auto found = children_.find(process);
  return found == children_.end() ? nullptr : found->second.get();
}

void PosixProcesses::ReapLetGo() {
  std::erase_if(let_go_, ReapIfEnded);
}

}  // namespace olma
