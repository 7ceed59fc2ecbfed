/*
 * Takes an exclusive, non-blocking flock on olma-setup.lock in the machine folder. The descriptor
 * stays open for the object's life to keep holding the lock.
 */
#include "platform/posix/posix_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace olma {

PosixInstanceLock::PosixInstanceLock(const std::string& machine_folder) {
  const std::string path = machine_folder + "/olma-setup.lock";
  // Not inherited: the programs the launcher starts do not keep it.
  descriptor_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor_ < 0) return;
  int result;
  do {
    result = flock(descriptor_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Only EWOULDBLOCK means another holder. Any other failure drops the lock, and the launcher
    // runs on.
    taken_by_another_ = errno == EWOULDBLOCK;
    close(descriptor_);
    descriptor_ = -1;
  }
}

PosixInstanceLock::~PosixInstanceLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace olma
