#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_list.h"

// Xlib's display connection; Xlib itself stays out of this header, with its macros.
struct _XDisplay;

namespace olma {

// The top-level windows of the X display, as a window manager keeps them by the desktop
// conventions: the stacking list for the z-order, WM_CLASS for the class, the UTF-8 or the
// plain name for the title, WM_DELETE_WINDOW for the close request. Without a window
// manager (a bare X server) the root window's children stand for the stacking list.
class X11WindowList : public WindowList {
 public:
  // For a toolkit handle of one of the launcher's own forms, the X window that shows it (0
  // while it is not on the screen); nothing for any other handle, which is an X window.
  using OwnWindow = std::function<std::optional<unsigned long>(WindowHandle)>;

  // Opens its own connection to the display that DISPLAY names; nullptr when it cannot.
  static std::unique_ptr<X11WindowList> Open(OwnWindow own_window);

  X11WindowList(_XDisplay* display, OwnWindow own_window);
  ~X11WindowList() override;
  X11WindowList(const X11WindowList&) = delete;
  X11WindowList& operator=(const X11WindowList&) = delete;

  WindowHandle FindWindow(std::string_view window_class, std::string_view title) override;
  // The active window, else the top of the z-order.
  WindowHandle StartWindow() override;
  WindowHandle NextWindow(WindowHandle window) override;
  WindowHandle PreviousWindow(WindowHandle window) override;
  std::string Title(WindowHandle window, std::size_t max_chars) override;
  void SendCloseRequest(WindowHandle window) override;
  // Raised, and the window manager asked to make it the active window.
  void BringToTop(WindowHandle window) override;
  // The highest window on the screen of this class; 0 when none is shown.
  WindowHandle TopShownWindowOfClass(std::string_view window_class);

 private:
  // The top-level windows from the bottom of the z-order to the top.
  // X windows and atoms are XIDs.
  using XId = unsigned long;

  std::vector<XId> Stacking();
  std::string TitleOf(XId window);
  bool HasClass(XId window, std::string_view window_class);
  // The window one step away in the z-order: +1 up, -1 down.
  WindowHandle Neighbour(WindowHandle window, int direction);
  XId ToX(WindowHandle window) const;

  _XDisplay* display_;
  OwnWindow own_window_;
  XId client_list_stacking_;
  XId active_window_;
  XId net_wm_name_;
  XId utf8_string_;
  XId wm_protocols_;
  XId wm_delete_window_;
};

}  // namespace olma
