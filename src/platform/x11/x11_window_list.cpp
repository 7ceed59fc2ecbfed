/*
 * Answers the launcher's window questions on an X display. The z-order comes from the window
 * manager's stacking list, or from the root window's children when that list is missing, and it is
 * read afresh on every call, as are titles and classes, so nothing about other windows is cached.
 * Toolkit handles first pass through ToX, which maps the launcher's own forms to their X windows.
 * Requests that may meet a vanished window run inside an XErrorsIgnored guard. The only state is
 * the display connection, the own-window mapping and the atoms interned once in the constructor.
 */
#include "platform/x11/x11_window_list.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

namespace olma {
namespace {

// Longest property read, in 32-bit units: far more than any title or window list.
constexpr long kPropertyLongs = 1 << 16;

// Returning 0 drops the error, so the program goes on after a failed request.
int IgnoreError(Display*, XErrorEvent*) {
  return 0;
}

// A window may go away between listing it and asking about it; the request then fails and
// the answer reads as empty, instead of ending the program in the default error handler.
class XErrorsIgnored {
 public:
  explicit XErrorsIgnored(Display* display)
      : display_(display), previous_(XSetErrorHandler(IgnoreError)) {}
  ~XErrorsIgnored() {
    // XSync makes the server answer every request sent under the guard, so their errors arrive
    // while the silent handler is still installed and not after the old one is back.
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  XErrorsIgnored(const XErrorsIgnored&) = delete;
  XErrorsIgnored& operator=(const XErrorsIgnored&) = delete;

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*);
};

struct XFreeDeleter {
  void operator()(unsigned char* data) const { XFree(data); }
};

// A property's items; format 32 items come as longs.
struct Property {
  // Owns the buffer Xlib allocated; XFree runs when the Property goes out of scope, on early
  // returns too.
  std::unique_ptr<unsigned char, XFreeDeleter> data;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
};

Property ReadProperty(Display* display, Window window, Atom name, Atom type) {
  Property property;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // Reads from offset 0 without deleting, at most kPropertyLongs units; anything beyond (after) is
  // ignored. When the actual type differs from the requested one, Xlib returns zero items.
  if (XGetWindowProperty(display, window, name, 0, kPropertyLongs, False, type, &property.type,
                         &property.format, &property.count, &after, &data) != Success) {
    // A failed read comes back with no data, which Windows and Text turn into an empty list or
    // string.
    return {};
  }
  property.data.reset(data);
  return property;
}

std::vector<Window> Windows(const Property& property) {
  if (!property.data || property.format != 32) return {};
  // Xlib hands format 32 data as an array of long whatever the size of long, so the cast reads
  // exactly count items.
  const auto* items = reinterpret_cast<const long*>(property.data.get());
  return std::vector<Window>(items, items + property.count);
}

std::string Text(const Property& property) {
  if (!property.data || property.format != 8) return "";
  // For format 8, count is in bytes; the text is taken as it is, with no terminating zero needed.
  return std::string(reinterpret_cast<const char*>(property.data.get()), property.count);
}

}  // namespace

std::unique_ptr<X11WindowList> X11WindowList::Open(OwnWindow own_window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  return std::make_unique<X11WindowList>(display, std::move(own_window));
}

X11WindowList::X11WindowList(Display* display, OwnWindow own_window)
    : display_(display),
      own_window_(std::move(own_window)),
      client_list_stacking_(XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False)),
      active_window_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
      net_wm_name_(XInternAtom(display, "_NET_WM_NAME", False)),
      utf8_string_(XInternAtom(display, "UTF8_STRING", False)),
      wm_protocols_(XInternAtom(display, "WM_PROTOCOLS", False)),
      wm_delete_window_(XInternAtom(display, "WM_DELETE_WINDOW", False)) {}

X11WindowList::~X11WindowList() {
  XCloseDisplay(display_);
}

X11WindowList::XId X11WindowList::ToX(WindowHandle window) const {
  if (window == 0) return 0;
  if (own_window_) {
    // One of the launcher's forms maps to its X window, which is 0 while it is not shown, so
    // callers then treat it like no window.
    if (const std::optional<unsigned long> own = own_window_(window)) return *own;
  }
  return static_cast<Window>(window);
}

std::vector<X11WindowList::XId> X11WindowList::Stacking() {
  XErrorsIgnored guard(display_);
  const Window root = DefaultRootWindow(display_);
  std::vector<Window> windows =
      Windows(ReadProperty(display_, root, client_list_stacking_, XA_WINDOW));
  if (!windows.empty()) return windows;
  // No window manager keeps the list: the root's children, bottom to top.
  Window root_back = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // XQueryTree returns zero on failure, and children is null when there are none; both leave the
  // list empty.
  if (XQueryTree(display_, root, &root_back, &parent, &children, &count) != 0 && children) {
    windows.assign(children, children + count);
    XFree(children);
  }
  return windows;
}

std::string X11WindowList::TitleOf(Window window) {
  XErrorsIgnored guard(display_);
  std::string title = Text(ReadProperty(display_, window, net_wm_name_, utf8_string_));
  // The UTF-8 name wins; the older WM_NAME, read with any type, is tried only when that is missing
  // or empty.
  if (title.empty()) title = Text(ReadProperty(display_, window, XA_WM_NAME, AnyPropertyType));
  return title;
}

bool X11WindowList::HasClass(Window window, std::string_view window_class) {
  XErrorsIgnored guard(display_);
  XClassHint hint{nullptr, nullptr};
  if (XGetClassHint(display_, window, &hint) == 0) return false;
  // Either half of WM_CLASS, the class or the instance name, matches when it is exactly equal.
  const bool matches = (hint.res_class != nullptr && window_class == hint.res_class) ||
                       (hint.res_name != nullptr && window_class == hint.res_name);
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return matches;
}

WindowHandle X11WindowList::FindWindow(std::string_view window_class, std::string_view title) {
  const std::vector<Window> windows = Stacking();
  // Walks from the top of the z-order down, so of several matches the topmost is returned; the
  // class is only read for a window whose title matches.
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    if (TitleOf(*window) == title && HasClass(*window, window_class)) {
      return static_cast<WindowHandle>(*window);
    }
  }
  return 0;
}

WindowHandle X11WindowList::StartWindow() {
  const std::vector<Window> windows = Stacking();
  XErrorsIgnored guard(display_);
  const std::vector<Window> active =
      Windows(ReadProperty(display_, DefaultRootWindow(display_), active_window_, XA_WINDOW));
  // The active window counts only when it is in the list; otherwise the last element, the top, is
  // taken.
  if (!active.empty() && std::find(windows.begin(), windows.end(), active[0]) != windows.end()) {
    return static_cast<WindowHandle>(active[0]);
  }
  return windows.empty() ? 0 : static_cast<WindowHandle>(windows.back());
}

WindowHandle X11WindowList::Neighbour(WindowHandle window, int direction) {
  if (ToX(window) == 0) return 0;
  const std::vector<Window> windows = Stacking();
  const auto at = std::find(windows.begin(), windows.end(), ToX(window));
  if (at == windows.end()) return 0;
  // Example: list [a, b, c] from bottom to top and window b; direction -1 gives a and +1 gives c.
  // From a, -1 gives index -1 and so 0.
  const auto index = (at - windows.begin()) + direction;
  if (index < 0 || index >= static_cast<std::ptrdiff_t>(windows.size())) return 0;
  return static_cast<WindowHandle>(windows[static_cast<std::size_t>(index)]);
}

WindowHandle X11WindowList::NextWindow(WindowHandle window) {
  return Neighbour(window, -1);
}

WindowHandle X11WindowList::PreviousWindow(WindowHandle window) {
  return Neighbour(window, +1);
}

std::string X11WindowList::Title(WindowHandle window, std::size_t max_chars) {
  if (ToX(window) == 0) return "";
  std::string title = TitleOf(ToX(window));
  // max_chars counts bytes, so a cut may split a UTF-8 character.
  if (title.size() > max_chars) title.resize(max_chars);
  return title;
}

void X11WindowList::SendCloseRequest(WindowHandle window) {
  if (ToX(window) == 0) return;
  XErrorsIgnored guard(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = ToX(window);
  event.xclient.message_type = wm_protocols_;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(wm_delete_window_);
  event.xclient.data.l[1] = CurrentTime;
  // Sent to the window itself with no event mask, so only the client that created it receives the
  // event.
  XSendEvent(display_, ToX(window), False, NoEventMask, &event);
}

void X11WindowList::BringToTop(WindowHandle window) {
  if (ToX(window) == 0) return;
  XErrorsIgnored guard(display_);
  XRaiseWindow(display_, ToX(window));
  // A window manager decides which window is active; the request comes as from a pager,
  // on the person's behalf.
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = ToX(window);
  request.xclient.message_type = active_window_;
  request.xclient.format = 32;
  request.xclient.data.l[0] = 2;
  request.xclient.data.l[1] = CurrentTime;
  // Sent to the root with these masks, which is where a window manager takes requests about other
  // clients' windows.
  XSendEvent(display_, DefaultRootWindow(display_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  // Flush so the requests leave at once; nothing waits for an answer.
  XFlush(display_);
}

WindowHandle X11WindowList::TopShownWindowOfClass(std::string_view window_class) {
  const std::vector<Window> windows = Stacking();
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    XWindowAttributes attributes{};
    {
      XErrorsIgnored guard(display_);
      if (XGetWindowAttributes(display_, *window, &attributes) == 0) continue;
    }
    // IsViewable needs the window and all its ancestors mapped; a window that vanished meanwhile
    // was already skipped above.
    if (attributes.map_state == IsViewable && HasClass(*window, window_class)) {
      return static_cast<WindowHandle>(*window);
    }
  }
  return 0;
}

}  // namespace olma
