#pragma once

#include "platform/win32/win32_api.h"

namespace olma {

// One launcher at a time in a session: a named mutex in the session's namespace, held for
// the object's life and let go by the system however the process ends.
class Win32InstanceLock {
 public:
  Win32InstanceLock();
  ~Win32InstanceLock();
  Win32InstanceLock(const Win32InstanceLock&) = delete;
  Win32InstanceLock& operator=(const Win32InstanceLock&) = delete;

  // True when another launcher in this session holds it.
  bool TakenByAnother() const { return taken_by_another_; }

 private:
  HANDLE mutex_ = nullptr;
  bool taken_by_another_ = false;
};

}  // namespace olma
