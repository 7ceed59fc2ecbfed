#include "platform/posix/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

namespace olma {

std::optional<FileLock> FileLock::Take(const std::string& path, std::chrono::milliseconds wait,
                                       std::string& error) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error =
        "cannot open " + path + ": " + std::error_code(errno, std::generic_category()).message();
    return std::nullopt;
  }
  FileLock lock(fd);
  // Writers hold the lock for one read-modify-write; a short poll with growing pauses keeps
  // the wait cheap, and the limit keeps a stuck holder from stopping us for good.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      error =
          "cannot lock " + path + ": " + std::error_code(errno, std::generic_category()).message();
      return std::nullopt;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      error =
          path + " is held by another writer for more than " + std::to_string(wait.count()) + " ms";
      return std::nullopt;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  return lock;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace olma
