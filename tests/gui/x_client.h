#pragma once

#include <X11/Xlib.h>

#include <string>

namespace olma::testing {

// The test's own connection to the display, acting as a window manager or another
// program would.
class XClient {
 public:
  XClient();
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  Display* display() const { return display_; }
  // The first top-level window titled exactly so, 0 when there is none.
  Window FindTopLevel(const std::string& title);
  // Waits up to wait_ms for such a window.
  Window AwaitTopLevel(const std::string& title, int wait_ms);
  // Waits up to wait_ms for a shown pop-up menu (a top-level window that bypasses the
  // window manager), 0 when none appears.
  Window AwaitMenu(int wait_ms);
  // Waits up to wait_ms until the window is no longer shown; false when it still is.
  bool AwaitHidden(Window window, int wait_ms);
  // What a window manager sends when the person presses the close box.
  void RequestClose(Window window);

 private:
  Display* display_;
};

// A plain window of another program: its class and title, and whether it was asked to
// close.
class OtherProgramWindow {
 public:
  OtherProgramWindow(XClient& client, const std::string& window_class, const std::string& title);
  ~OtherProgramWindow();
  OtherProgramWindow(const OtherProgramWindow&) = delete;
  OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

  Window id() const { return window_; }
  // Reads the window's events for up to wait_ms; true once a close request has come.
  bool AwaitCloseRequest(int wait_ms);

 private:
  Display* display_;
  Window window_;
  Atom protocols_;
  Atom delete_window_;
};

// Runs xdotool with the words given; its output.
std::string Xdotool(const std::string& arguments);
// Writes a PNG of the window to path; false when the tools failed.
bool Screenshot(Window window, const std::string& path);

}  // namespace olma::testing
