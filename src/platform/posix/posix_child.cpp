#include "platform/posix/posix_child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace olma {
namespace {

// Exit code of a child that was killed by a signal, as a shell reports it.
constexpr std::uint32_t kSignalCodeBase = 128;

// waitpid without blocking: the pid when it was reaped, 0 while it runs, -1 when it is
// not (or no longer) our child.
pid_t TryReap(pid_t pid, int& status) {
  pid_t got;
  do {
    got = waitpid(pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  return got;
}

// Without WUNTRACED waitpid reports only ends: an exit or a killing signal.
std::uint32_t ExitCodeOf(int status) {
  if (WIFSIGNALED(status)) return kSignalCodeBase + static_cast<std::uint32_t>(WTERMSIG(status));
  return static_cast<std::uint32_t>(WEXITSTATUS(status));
}

// The spawn settings every program starts with: no descriptors of the launcher (sockets,
// the registry lock) beyond the standard three, default handling of every signal.
class SpawnSettings {
 public:
  explicit SpawnSettings(const std::string& working_folder) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addchdir_np(&actions_, working_folder.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    posix_spawnattr_init(&attributes_);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSettings() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

std::unique_ptr<PosixChild> PosixChild::Spawn(const std::string& file,
                                              const std::vector<std::string>& argv,
                                              const std::string& working_folder) {
  std::vector<char*> pointers;
  for (const auto& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);

  const SpawnSettings settings(working_folder);
  pid_t pid = 0;
  // posix_spawnp reports a program that cannot be executed (missing, not executable, a
  // folder) through its result, so no half-started child is ever handed out.
  if (posix_spawnp(&pid, file.c_str(), settings.actions(), settings.attributes(), pointers.data(),
                   environ) != 0) {
    return nullptr;
  }
  // An unreaped child keeps its pid, so this cannot name another process.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return std::make_unique<PosixChild>(pid, pidfd);
}

PosixChild::~PosixChild() {
  if (pidfd_ >= 0) close(pidfd_);
}

bool PosixChild::Ended() {
  if (ended_) return true;
  int status = 0;
  const pid_t got = TryReap(pid_, status);
  if (got == 0) return false;
  ended_ = true;
  // Reaped by someone else: the code is lost, and a lost code must not read as success.
  exit_code_ = got == pid_ ? ExitCodeOf(status) : 1;
  return true;
}

std::uint32_t PosixChild::ExitCode() {
  return Ended() ? exit_code_ : kStillActive;
}

void PosixChild::CollectWaits(WaitList& waits) {
  // An ended child's pidfd stays readable; listing it would keep the wait from sleeping.
  if (!ended_ && pidfd_ >= 0) waits.readable.push_back(pidfd_);
}

void PosixChild::Dispatch() {
  Ended();
}

bool ReapIfEnded(pid_t pid) {
  int status = 0;
  return TryReap(pid, status) != 0;
}

}  // namespace olma
