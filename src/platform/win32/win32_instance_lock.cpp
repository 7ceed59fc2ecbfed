#include "platform/win32/win32_instance_lock.h"

namespace olma {
namespace {

constexpr wchar_t kMutexName[] = L"Local\\Morvelia.OLMA.Setup";

}  // namespace

Win32InstanceLock::Win32InstanceLock() {
  mutex_ = CreateMutexW(nullptr, FALSE, kMutexName);
  // The first creator makes it; a later one gets the same mutex and this answer, or no
  // access where the first runs with other rights.
  const DWORD error = GetLastError();
  taken_by_another_ = mutex_ ? error == ERROR_ALREADY_EXISTS : error == ERROR_ACCESS_DENIED;
  if (taken_by_another_) {
    CloseHandle(mutex_);
    mutex_ = nullptr;
  }
}

Win32InstanceLock::~Win32InstanceLock() {
  if (mutex_) CloseHandle(mutex_);
}

}  // namespace olma
