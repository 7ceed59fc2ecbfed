#pragma once

#include "platform/window_list.h"

namespace olma {

// The desktop's top-level windows, through the window manager's own calls.
class Win32WindowList : public WindowList {
 public:
  WindowHandle FindWindow(std::string_view window_class, std::string_view title) override;
  // The foreground window.
  WindowHandle StartWindow() override;
  WindowHandle NextWindow(WindowHandle window) override;
  WindowHandle PreviousWindow(WindowHandle window) override;
  // Read with a buffer of max_chars characters (143 in the launcher's walk), cut to
  // max_chars bytes of UTF-8 without splitting a character.
  std::string Title(WindowHandle window, std::size_t max_chars) override;
  // WM_CLOSE, sent; a program that does not answer within a few seconds is left alone,
  // so that a hung program cannot hang the launcher.
  void SendCloseRequest(WindowHandle window) override;
  void BringToTop(WindowHandle window) override;
};

}  // namespace olma
