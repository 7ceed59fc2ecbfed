#pragma once

#include "platform/win32/win32_api.h"

namespace olma {

// The dots per inch a window is shown at: its monitor's on Windows 10, the screen's on
// older systems.
UINT WindowDpi(HWND window);

// Pixels at 96 dots per inch, scaled to a window's DPI.
inline int ScaledToDpi(int pixels, UINT dpi) {
  return MulDiv(pixels, static_cast<int>(dpi), 96);
}

}  // namespace olma
