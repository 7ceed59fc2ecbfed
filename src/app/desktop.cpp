/*
 * Builds the desktop from the FLTK toolkit and an X11 window list when OLMA_DESKTOP is defined;
 * otherwise OpenDesktop only reports a reason and BringRunningLauncherToFront does nothing.
 */
#include "app/desktop.h"

#ifdef OLMA_DESKTOP
#include "platform/fltk/fltk_toolkit.h"
#include "platform/fltk/window_class.h"
#include "platform/x11/x11_window_list.h"
#endif

namespace olma {

std::optional<Desktop> OpenDesktop(Clock& clock, std::string& reason) {
#ifdef OLMA_DESKTOP
  std::unique_ptr<FltkToolkit> toolkit = FltkToolkit::Open(clock, reason);
  if (!toolkit) return std::nullopt;
  // The launcher names its own forms by the toolkit's handles.
  FltkToolkit* forms = toolkit.get();
  // The lambda keeps a raw pointer to the toolkit, which the returned Desktop goes on owning. If
  // the list fails, the toolkit is destroyed on return.
  auto window_list =
      X11WindowList::Open([forms](WindowHandle handle) { return forms->NativeWindow(handle); });
  if (!window_list) {
    reason = "the display's window list cannot be opened";
    return std::nullopt;
  }
  return Desktop{std::move(toolkit), std::move(window_list)};
#else
  (void)clock;
  reason = "this build has no desktop toolkit";
  return std::nullopt;
#endif
}

void BringRunningLauncherToFront() {
#ifdef OLMA_DESKTOP
  // Opened with no handle lookup, since this copy has no forms. If the list cannot be opened,
  // nothing happens.
  const std::unique_ptr<X11WindowList> windows = X11WindowList::Open(nullptr);
  if (!windows) return;
  windows->BringToTop(windows->TopShownWindowOfClass(kLauncherWindowClass));
#endif
}

}  // namespace olma
