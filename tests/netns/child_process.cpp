/*
 * Starts helper programs for the tests through posix_spawnp, which searches PATH and passes on the
 * test's environment. RunToEnd polls the child's standard output and error over two pipes until
 * both close or the deadline passes, then kills a late child and reaps it. Background sends both
 * streams into one file that Output rereads whole. WaitForOutput polls that file and reaps the
 * child if it ends, and Stop sends SIGTERM and waits. Both reaping paths go through Ended, which
 * fails the test on a nonzero status.
 */
#include "netns/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace olma::testing {
namespace {

// The pointers point into argv's strings, so argv must outlive the result; the final null ends the
// list as spawn requires.
std::vector<char*> Arguments(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

int WaitExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Death by a signal is reported as 128 plus its number, e.g. 137 for SIGKILL.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Finished RunToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  Finished finished;
  int out_pipe[2];
  int err_pipe[2];
  // O_CLOEXEC keeps the original pipe ends out of the child; the dup2 copies onto its standard
  // output and error stay open across exec.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return finished;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return finished;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  pid_t pid = -1;
  const auto args = Arguments(argv);
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  // The parent's write ends are closed next, so each pipe reads end of file once the child has
  // closed its copies.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    finished.err = "cannot start " + argv[0];
    return finished;
  }

  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::array<pollfd, 2> fds = {{{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}}};
  std::array<std::string*, 2> sinks = {&finished.out, &finished.err};
  int open_pipes = 2;
  bool timed_out = false;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
      // A read of 0 means end of file and an interrupted read is retried on the next round; end of
      // file or any other failure closes that pipe and takes it out of poll.
      if (got > 0) {
        sinks[i]->append(chunk, got);
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  // The kill lets WaitExit return for a child still running; its status is then reported as -1.
  if (timed_out) ::kill(pid, SIGKILL);
  const int status = WaitExit(pid);
  finished.exit_status = timed_out ? -1 : status;
  return finished;
}

Background::Background(const std::vector<std::string>& argv, std::string out_path)
    : out_path_(std::move(out_path)) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const auto args = Arguments(argv);
  if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

Background::~Background() {
  Stop();
}

std::string Background::Output() const {
  std::ifstream in(out_path_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Background::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Output().find(text) != std::string::npos) return true;
    int status = 0;
    if (pid_ <= 0) return Output().find(text) != std::string::npos;
    // Reaping here clears pid_, so a later Stop neither signals nor waits for the same child.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      Ended(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      return Output().find(text) != std::string::npos;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void Background::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // A program that exits 0 on SIGTERM passes Ended; one killed by the signal gives 128 + 15 = 143
  // and fails.
  const int exit_status = WaitExit(pid_);
  pid_ = -1;
  Ended(exit_status);
}

void Background::Ended(int exit_status) {
  EXPECT_EQ(exit_status, 0) << "a program beside the test ended badly; its output:\n" << Output();
}

}  // namespace olma::testing
