#pragma once

#include <string>

namespace olma {

// One launcher at a time for one machine folder: a lock on a file in that folder, held for
// the object's life and let go by the system however the process ends. Launchers with
// their own machine folders never meet.
class PosixInstanceLock {
 public:
  explicit PosixInstanceLock(const std::string& machine_folder);
  ~PosixInstanceLock();
  PosixInstanceLock(const PosixInstanceLock&) = delete;
  PosixInstanceLock& operator=(const PosixInstanceLock&) = delete;

  // True when another launcher holds the lock. A lock file that cannot be opened stops no
  // one: the launcher then runs as it would without the lock.
  bool TakenByAnother() const { return taken_by_another_; }

 private:
  int descriptor_ = -1;
  bool taken_by_another_ = false;
};

}  // namespace olma
