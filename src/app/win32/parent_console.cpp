/*
 * Points standard output and error at the parent process's console when either leads nowhere,
 * leaving any stream that is already redirected as it is.
 */
#include "app/win32/parent_console.h"

#include "platform/win32/win32_api.h"

#include <cstdio>

namespace olma {
namespace {

// False for a missing or invalid handle, or one whose file type is unknown.
bool LeadsSomewhere(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

bool UseParentConsole() {
  const bool output = LeadsSomewhere(STD_OUTPUT_HANDLE);
  const bool error = LeadsSomewhere(STD_ERROR_HANDLE);
  if (output && error) return true;
  // With no parent console to attach to, false is returned and nothing is changed.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (!output) {
    SetStdHandle(STD_OUTPUT_HANDLE, console);
    std::freopen("CONOUT$", "w", stdout);
  }
  if (!error) {
    SetStdHandle(STD_ERROR_HANDLE, console);
    std::freopen("CONOUT$", "w", stderr);
  }
  return true;
}

}  // namespace olma
