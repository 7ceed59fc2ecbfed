#include "platform/win32/win32_processes.h"

#include "platform/win32/win32_api.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/win32/win32_document_batch.h"
#include "platform/win32/win32_text.h"

namespace olma {
namespace {

// The program word as CreateProcess reads it: up to the closing quote when it starts with
// one, else up to the first blank or tab.
std::string_view ProgramWord(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  if (!line.empty() && line.front() == '"') {
    line.remove_prefix(1);
    return line.substr(0, line.find('"'));
  }
  return line.substr(0, line.find_first_of(" \t"));
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

bool IsBatchFile(std::string_view program) {
  return EndsWithNoCase(program, ".bat") || EndsWithNoCase(program, ".cmd");
}

std::string CommandInterpreter() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetEnvironmentVariableW(L"ComSpec", path, MAX_PATH + 1);
  if (length > 0 && length <= MAX_PATH) return Utf8(std::wstring_view(path, length));
  const UINT system_length = GetSystemDirectoryW(path, MAX_PATH + 1);
  if (system_length == 0 || system_length > MAX_PATH) return "cmd.exe";
  return Utf8(std::wstring_view(path, system_length)) + "\\cmd.exe";
}

// The command line that CreateProcess is given: a batch file goes to the command
// interpreter, any other line is left as it is.
std::string ProcessCommandLine(const std::string& command_line) {
  if (!IsBatchFile(ProgramWord(command_line))) return command_line;
  // With /s the interpreter drops exactly the outer quotes and runs the rest as written;
  // /d keeps the interpreter's own start-up commands out, /v:off a "!" in a path from being
  // expanded where the system turns delayed expansion on.
  return "\"" + CommandInterpreter() + "\" /d /s /v:off /c \"" + command_line + "\"";
}

}  // namespace

Win32Processes::Child::~Child() {
  CloseHandle(process_);
}

bool Win32Processes::Child::Ended() {
  if (!end_seen_) end_seen_ = WaitForSingleObject(process_, 0) != WAIT_TIMEOUT;
  return end_seen_;
}

void Win32Processes::Child::CollectWaits(WaitList& waits) {
  // A signalled handle stays signalled: listed after its end was seen, it would keep the
  // wait from sleeping.
  if (!end_seen_) waits.signalled.push_back(reinterpret_cast<std::intptr_t>(process_));
}

Win32Processes::~Win32Processes() = default;

ProcessHandle Win32Processes::Start(const std::string& command_line,
                                    const std::string& working_folder) {
  if (ProgramWord(command_line).empty() || working_folder.empty()) return 0;
  const std::wstring folder = Wide(working_folder);
  const std::wstring line = Wide(ProcessCommandLine(command_line));
  std::vector<wchar_t> writable(line.begin(), line.end());
  writable.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &started)) {
    return 0;
  }
  CloseHandle(started.hThread);
  const ProcessHandle handle = next_handle_++;
  children_.emplace(handle, std::make_unique<Child>(started.hProcess));
  return handle;
}

DocumentBatch Win32Processes::WriteDocumentBatch(const std::string& batch_path,
                                                 const std::string& document) {
  return WriteOemDocumentBatch(batch_path, document);
}

Win32Processes::Child* Win32Processes::Find(ProcessHandle process) {
  const auto found = children_.find(process);
  return found == children_.end() ? nullptr : found->second.get();
}

std::optional<std::uint32_t> Win32Processes::ExitCode(ProcessHandle process) {
  Child* child = Find(process);
  if (!child) return std::nullopt;
  DWORD code = 0;
  // Unreadable, the code must not read as success.
  if (!GetExitCodeProcess(child->process(), &code)) return 1;
  return code;
}

bool Win32Processes::HasEnded(ProcessHandle process) {
  Child* child = Find(process);
  return !child || child->Ended();
}

EventSource* Win32Processes::EndEvent(ProcessHandle process) {
  return Find(process);
}

void Win32Processes::Close(ProcessHandle process) {
  children_.erase(process);
}

}  // namespace olma
