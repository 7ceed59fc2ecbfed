#pragma once

#include "platform/win32/win32_api.h"

#include <string>

namespace olma {

// The trace window: a top-level window whose read-only text keeps every trace line, the
// newest at the bottom. Closing it only hides it.
class Win32TraceWindow {
 public:
  Win32TraceWindow();
  ~Win32TraceWindow();
  Win32TraceWindow(const Win32TraceWindow&) = delete;
  Win32TraceWindow& operator=(const Win32TraceWindow&) = delete;

  void Show(bool shown);
  bool shown() const;
  // False when the window could not be made (no desktop to make it on).
  bool created() const { return window_ != nullptr; }
  void Append(const std::string& line);

 private:
  void ApplyFont(UINT dpi);
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND window_ = nullptr;
  HWND text_ = nullptr;
  HFONT font_ = nullptr;
};

}  // namespace olma
