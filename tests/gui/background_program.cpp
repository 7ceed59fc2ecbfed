/*
 * Runs a command beside the test. posix_spawn starts /bin/sh, which changes into the folder and
 * execs the command with input from /dev/null and output into .background-out and .background-err
 * there. Wait polls for the exit every 20 ms and kills the program at its deadline, and the
 * destructor's Wait(0) kills one still running.
 */
#include "gui/background_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace olma::testing {

BackgroundProgram::BackgroundProgram(const std::string& folder, const std::string& command)
    : folder_(folder) {
  // exec replaces the shell, so the spawned pid is the command's own and SIGKILL reaches it.
  const std::string line =
      "cd '" + folder + "' && exec " + command + " </dev/null >.background-out 2>.background-err";
  const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    pid_ = -1;
  }
}

BackgroundProgram::~BackgroundProgram() {
  if (pid_ > 0) Wait(0);
}

int BackgroundProgram::Wait(int wait_ms) {
  if (pid_ <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  int raw = 0;
  while (waitpid(pid_, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &raw, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string BackgroundProgram::Errors() const {
  std::ostringstream text;
  text << std::ifstream(folder_ + "/.background-err").rdbuf();
  return text.str();
}

}  // namespace olma::testing
