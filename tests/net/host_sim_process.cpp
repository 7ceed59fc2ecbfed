/*
 * Runs ipc-host-sim as a child process for one test and learns which port it took. The child
 * listens on a loopback port the system picks and writes both output streams to a log in the
 * object's own temp folder. The constructor polls that log for the listening line to get the port.
 * Log and CountLines read the whole file again on each call. The destructor sends SIGTERM, reaps
 * the child, and fails the test unless it exited with status 0.
 */
#include "net/host_sim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace olma::testing {
namespace {

const std::string kHostSim = std::string(OLMA_BUILD_DIR) + "/ipc-host-sim";
constexpr std::string_view kListening = "listening on 127.0.0.1:";

}  // namespace

HostSimProcess::HostSimProcess(const std::vector<std::string>& options) {
  // Port 0 lets the system pick a free port; --exit-after bounds the child's life even if it is
  // never signalled.
  std::vector<std::string> args = {kHostSim, "--address",    "127.0.0.1", "--port",
                                   "0",      "--exit-after", "60"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // posix_spawn needs mutable char pointers. The strings in args outlive the spawn call, so the
  // pointers stay valid.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = folder_ / "sim.log";
  // Standard output goes to a fresh log, truncated on each run.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Standard error is duplicated onto the same file, so sanitizer reports land in the log as well.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // On a failed spawn pid_ stays -1, port_ stays 0 and the destructor does nothing.
  if (posix_spawn(&pid_, kHostSim.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ < 0) return;

  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < give_up) {
    const std::string text = Log();
    const auto at = text.find(kListening);
    // The newline must follow, so a half-written number such as ":41" is never parsed as the port.
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      // stoi stops at the first non-digit, reading just the port. If five seconds pass without the
      // line, port_ stays 0 while the child keeps running until destruction.
      port_ = static_cast<std::uint16_t>(std::stoi(text.substr(at + kListening.size())));
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

HostSimProcess::~HostSimProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  // A child killed by the signal rather than exiting also fails WIFEXITED.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "ipc-host-sim ended with status " << status << "; its log:\n"
      << Log();
}

std::string HostSimProcess::Log() const {
  std::ostringstream text;
  text << std::ifstream(folder_ / "sim.log").rdbuf();
  return text.str();
}

int HostSimProcess::CountLines(std::string_view text) const {
  std::istringstream lines(Log());
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) != std::string::npos) ++count;
  }
  return count;
}

}  // namespace olma::testing
