#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace olma {

// An exclusive advisory lock on a lock file, held until the object goes. The lock belongs to
// the open file, so two objects exclude each other in one process as across processes.
class FileLock {
 public:
  // Creates the lock file when needed and waits up to `wait` for the lock; nullopt with the
  // reason in error when it cannot be taken.
  static std::optional<FileLock> Take(const std::string& path, std::chrono::milliseconds wait,
                                      std::string& error);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) = delete;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace olma
