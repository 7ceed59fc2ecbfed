/*
 * Gives the GUI tests their own X connection, playing the part of other programs and of a window
 * manager. FindTopLevel and AwaitMenu scan the root window's children, AwaitTopLevel, AwaitMenu
 * and AwaitHidden poll until a deadline, and IgnoredXErrors mutes the process-wide Xlib error
 * handler while windows may vanish mid-scan. OtherProgramWindow makes a mapped window with a class
 * hint and the WM_DELETE_WINDOW protocol on the XClient's connection, and AwaitCloseRequest reads
 * that connection's events. Xdotool and Screenshot run outside tools through the shell.
 */
#include "gui/x_client.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace olma::testing {
namespace {

// Windows come and go while the test looks at them; a window that vanished between the
// tree query and the property read is simply not the one sought.
int IgnoreXError(Display*, XErrorEvent*) {
  // Xlib ignores the handler's return value, so the error is simply dropped.
  return 0;
}

class IgnoredXErrors {
 public:
  explicit IgnoredXErrors(Display* display)
      : display_(display), previous_(XSetErrorHandler(IgnoreXError)) {}
  ~IgnoredXErrors() {
    // The sync brings in the errors for every request made in this scope while IgnoreXError is
    // still installed; without it, they could reach the previous handler later.
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  IgnoredXErrors(const IgnoredXErrors&) = delete;
  IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

 private:
  Display* display_;
  XErrorHandler previous_;
};

std::string Title(Display* display, Window window) {
  char* name = nullptr;
  // XFetchName returns 0 when the window has no WM_NAME; a name it does return must be freed with
  // XFree.
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return "";
  std::string title = name;
  XFree(name);
  return title;
}

bool IsShownMenu(Display* display, Window window) {
  XWindowAttributes attributes{};
  // A viewable window with override_redirect set is taken as a shown menu, since such windows
  // bypass the window manager.
  return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.override_redirect &&
         attributes.map_state == IsViewable;
}

// Polls the test until it holds or wait_ms have passed.
template <typename Holds>
bool Within(int wait_ms, Holds holds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (true) {
    // The condition is tested before the deadline, so a wait_ms of 0 still gives it one look.
    if (holds()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

XClient::XClient() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) throw std::runtime_error("cannot open the test display");
}

XClient::~XClient() {
  XCloseDisplay(display_);
}

Window XClient::FindTopLevel(const std::string& title) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  IgnoredXErrors vanishing_windows(display_);
  // XQueryTree lists the children in stacking order from the bottom, so the lowest window with the
  // title wins.
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      if (Title(display_, children[i]) == title) found = children[i];
    }
    if (children) XFree(children);
  }
  return found;
}

Window XClient::AwaitTopLevel(const std::string& title, int wait_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  // The deadline is checked before the first look, so a wait_ms of 0 or less returns 0 without
  // searching.
  while (std::chrono::steady_clock::now() < end) {
    if (Window window = FindTopLevel(title)) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

Window XClient::AwaitMenu(int wait_ms) {
  Window menu = 0;
  // menu is filled in through the capture, so the result of Within is not needed: on timeout, menu
  // is still 0.
  Within(wait_ms, [&] {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    IgnoredXErrors vanishing_windows(display_);
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && menu == 0; ++i) {
        if (IsShownMenu(display_, children[i])) menu = children[i];
      }
      if (children) XFree(children);
    }
    return menu != 0;
  });
  return menu;
}

bool XClient::AwaitHidden(Window window, int wait_ms) {
  return Within(wait_ms, [&] {
    IgnoredXErrors vanishing_windows(display_);
    XWindowAttributes attributes{};
    // Attributes cannot be read for a destroyed window, and that counts as hidden.
    return XGetWindowAttributes(display_, window, &attributes) == 0 ||
           attributes.map_state != IsViewable;
  });
}

void XClient::RequestClose(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the event goes to the client that created the window. XFlush is
  // enough because no reply is awaited.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

OtherProgramWindow::OtherProgramWindow(XClient& client, const std::string& window_class,
                                       const std::string& title)
    : display_(client.display()) {
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10, 10, 200, 100, 0, 0,
                                WhitePixel(display_, DefaultScreen(display_)));
  XStoreName(display_, window_, title.c_str());
  // XClassHint holds non-const char pointers, so the class is copied into a mutable string, which
  // serves as both the instance and the class name.
  std::string name = window_class;  // instance and class alike
  XClassHint hint{name.data(), name.data()};
  XSetClassHint(display_, window_, &hint);
  protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
  delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  // The window lists WM_DELETE_WINDOW among its protocols, so a close request can be sent to it in
  // that form.
  XSetWMProtocols(display_, window_, &delete_window_, 1);
  XMapWindow(display_, window_);
  // Syncing ensures the window exists and is mapped before another connection looks for it.
  XSync(display_, False);
}

OtherProgramWindow::~OtherProgramWindow() {
  XDestroyWindow(display_, window_);
  // Syncing makes the destruction visible to other connections before the test goes on.
  XSync(display_, False);
}

bool OtherProgramWindow::AwaitCloseRequest(int wait_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (true) {
    // Events that are not the close request are read and dropped.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ClientMessage && event.xclient.window == window_ &&
          event.xclient.message_type == protocols_ &&
          static_cast<Atom>(event.xclient.data.l[0]) == delete_window_) {
        return true;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    // The rest of the time is truncated to milliseconds, so less than 1 ms left counts as timed
    // out.
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    // Poll wakes when the connection has data or time runs out; the loop then checks XPending
    // again either way.
    poll(&fd, 1, static_cast<int>(left));
  }
}

std::string Xdotool(const std::string& arguments) {
  std::string output;
  // The arguments go through the shell as written, so callers quote words themselves; stderr is
  // discarded and only stdout is collected.
  FILE* pipe = popen(("xdotool " + arguments + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 256> chunk;
  while (std::size_t got = std::fread(chunk.data(), 1, chunk.size(), pipe)) {
    output.append(chunk.data(), got);
  }
  pclose(pipe);
  return output;
}

bool Screenshot(Window window, const std::string& path) {
  const std::string command = "xwd -silent -id " + std::to_string(window) +
                              " | xwdtopnm 2>/dev/null | pnmtopng > '" + path + "' 2>/dev/null";
  // For a shell pipeline, the status is that of the last command, pnmtopng.
  return std::system(command.c_str()) == 0;
}

}  // namespace olma::testing
