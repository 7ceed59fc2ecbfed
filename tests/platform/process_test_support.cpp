/*
 * Supplies shared helpers for process tests. TestFolder makes a unique folder under the temp
 * directory with mkdtemp, writes scripts and files into it, and deletes it with its contents when
 * destroyed. WriteRecorder builds a script that appends its arguments to a file, so a test can
 * read back exactly what a child received. WaitForEnd and BecomesZombie poll a bounded number of
 * times, so a stuck process fails the test instead of hanging it.
 */
#include "process_test_support.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace olma::test_support {

TestFolder::TestFolder() {
  // mkdtemp replaces the trailing XXXXXX in place, hence the writable copy.
  std::string pattern = (std::filesystem::temp_directory_path() / "olma-test.XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a test folder");
  path_ = pattern;
}

TestFolder::~TestFolder() {
  // Errors are ignored, because a destructor must not throw.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TestFolder::PathOf(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

std::string TestFolder::WriteScript(std::string_view name, std::string_view body) const {
  const std::string path = WriteFile(name, "#!/bin/sh\n" + std::string(body) + "\n");
  chmod(path.c_str(), 0755);
  return path;
}

std::string TestFolder::WriteFile(std::string_view name, std::string_view content) const {
  const std::string path = PathOf(name);
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string TestFolder::ReadFile(std::string_view name) const {
  std::ifstream file(PathOf(name), std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string WriteRecorder(const TestFolder& folder, std::string_view name,
                          std::string_view file_name) {
  // Each argument is written in brackets on its own line, so empty arguments and ones with spaces
  // stay visible. The file path goes inside single quotes, so it must not contain one.
  return folder.WriteScript(name, "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> '" +
                                      folder.PathOf(file_name) + "'");
}

bool WaitForEnd(Processes& processes, ProcessHandle process) {
  // At most 200 turns of up to 100 ms, about 20 seconds. poll returns as soon as an end-event
  // descriptor becomes readable, and with no descriptors it simply sleeps out the timeout.
  for (int turn = 0; turn < 200 && !processes.HasEnded(process); ++turn) {
    WaitList waits;
    if (EventSource* end = processes.EndEvent(process)) end->CollectWaits(waits);
    std::vector<pollfd> fds;
    for (const int fd : waits.readable) fds.push_back({fd, POLLIN, 0});
    poll(fds.data(), fds.size(), 100);
  }
  return processes.HasEnded(process);
}

bool BecomesZombie(pid_t pid) {
  // At most 1000 reads 10 ms apart, about 10 seconds.
  for (int turn = 0; turn < 1000; ++turn) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the command name, which is in parentheses.
    const auto name_end = line.rfind(')');
    // The last ')' is used because the name may itself contain parentheses, and the state letter
    // sits two characters after it. An unreadable file gives an empty line and another try.
    if (name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] == 'Z')
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool IsReaped(pid_t pid) {
  int status = 0;
  // ECHILD means pid is not a child that can be waited for. WNOHANG keeps a running child from
  // blocking, returning 0 and so false. A zombie child is reaped by this very call, which returns
  // its pid, and the result is false.
  return waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

}  // namespace olma::test_support
