/*
 * Starts one Xvfb server per process and lets it pick its own display number through -displayfd.
 * The server writes that number to an inherited pipe once it is ready, and the code then puts it
 * into DISPLAY for every later X connection. Shared keeps the server, or the reason it failed, in
 * function-local statics, so the start is tried only once. GuiRequired decides whether a missing
 * server fails a test or skips it.
 */
#include "gui/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace olma::testing {
namespace {

constexpr int kStartTimeoutMs = 20000;
constexpr int kDisplayFdInChild = 3;

// Whether a program is on PATH.
bool OnPath(const std::string& program) {
  // With PATH unset, the search uses /usr/bin:/bin.
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // For "/usr/bin:/bin" (13 characters), this tries /usr/bin/Xvfb and then /bin/Xvfb, and stops
  // once start reaches 14.
  while (start <= rest.size()) {
    std::size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    const std::string candidate = rest.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool GuiRequired() {
  const char* required = std::getenv("OLMA_REQUIRE_GUI");
  // Only the exact value "1" counts; any other value, or none, means not required.
  return required != nullptr && std::strcmp(required, "1") == 0;
}

XvfbDisplay* XvfbDisplay::Shared(std::string& reason) {
  static std::string failure;
  // The static is initialized once, so a failed start is not retried, and later callers get the
  // same nullptr and reason.
  static std::unique_ptr<XvfbDisplay> shared = Start(failure);
  reason = failure;
  return shared.get();
}

std::unique_ptr<XvfbDisplay> XvfbDisplay::Start(std::string& reason) {
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (!OnPath(tool)) {
      reason = std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
      return nullptr;
    }
  }
  int fds[2];
  // Both ends are close-on-exec; dup2 clears that flag on the copy, so the child keeps only fd 3
  // of this pipe.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    reason = "pipe failed";
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFdInChild);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string fd_text = std::to_string(kDisplayFdInChild);
  const char* argv[] = {"Xvfb",        "-displayfd", fd_text.c_str(), "-screen", "0",
                        "1024x768x24", "-nolisten",  "tcp",           nullptr};
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end, so if Xvfb dies before writing, read sees end of file instead
  // of waiting.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    reason = "Xvfb could not be started";
    return nullptr;
  }

  // The server writes its display number when it is ready for clients.
  std::string number;
  pollfd ready{fds[0], POLLIN, 0};
  // Reading continues until a newline comes in, and each poll waits up to 20 s afresh.
  while (number.find('\n') == std::string::npos && poll(&ready, 1, kStartTimeoutMs) > 0) {
    char chunk[16];
    const ssize_t got = read(fds[0], chunk, sizeof chunk);
    if (got <= 0) break;
    number.append(chunk, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    // The server that never got ready is stopped and reaped.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    reason = "Xvfb did not come up";
    return nullptr;
  }
  // For example, "1\n" becomes the display name ":1".
  number.resize(number.find('\n'));
  const std::string name = ":" + number;
  // The value is overwritten, so XOpenDisplay(nullptr) in the tests and in the launcher reaches
  // this server.
  setenv("DISPLAY", name.c_str(), 1);
  return std::unique_ptr<XvfbDisplay>(new XvfbDisplay(pid, name));
}

XvfbDisplay::~XvfbDisplay() {
  // Waiting reaps the stopped server, so no zombie is left behind.
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace olma::testing
