#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/toolkit.h"

namespace olma {

// The top-level windows of the desktop, as the launcher looks through them for a running
// product program. Handle 0 names no window.
class WindowList {
 public:
  virtual ~WindowList() = default;

  // The window with exactly this class and title; 0 when there is none.
  virtual WindowHandle FindWindow(std::string_view window_class, std::string_view title) = 0;
  // Where a walk through the windows begins (the foreground window); may be 0.
  virtual WindowHandle StartWindow() = 0;
  // The window below or above this one in the z-order; 0 past the end of the list and
  // for window 0.
  virtual WindowHandle NextWindow(WindowHandle window) = 0;
  virtual WindowHandle PreviousWindow(WindowHandle window) = 0;
  // The window's title cut to max_chars bytes; empty for window 0.
  virtual std::string Title(WindowHandle window, std::size_t max_chars) = 0;
  // Sends the close request (message 0x10, both parameters 0). The window's program
  // decides what to do with it; nobody waits for that program to end.
  virtual void SendCloseRequest(WindowHandle window) = 0;
  // Puts the window on top of the z-order without moving or resizing it.
  virtual void BringToTop(WindowHandle window) = 0;
};

}  // namespace olma
