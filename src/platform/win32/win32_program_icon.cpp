/*
 * Loads the program's icon resource at the system's big or small icon size, falling back to the
 * system's generic application icon.
 */
#include "platform/win32/win32_program_icon.h"

namespace olma {

HICON ProgramIcon(bool small) {
  const int size = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
  if (const HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(OLMA_PROGRAM_ICON),
                                     IMAGE_ICON, size, size, LR_SHARED)) {
    return static_cast<HICON>(icon);
  }
  // Reached only when the module carries no such icon.
  return static_cast<HICON>(LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION),
                                       IMAGE_ICON, size, size, LR_SHARED));
}

}  // namespace olma
