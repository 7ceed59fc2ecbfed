/*
 * Finds the DPI a window is shown at. It asks the per-window call when user32 exports it, then
 * falls back to the screen's vertical DPI, and to 96 when even that fails.
 */
#include "platform/win32/win32_dpi.h"

namespace olma {

UINT WindowDpi(HWND window) {
  // Loaded by name: Windows 7 and 8 lack the call.
  using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowCall>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi) {
    // A zero answer falls through to the screen's DPI.
    if (const UINT dpi = get_dpi(window); dpi != 0) return dpi;
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

}  // namespace olma
