/*
 * Checks X11WindowList against the private Xvfb server: finding a window by class and title,
 * walking the stacking order with and without a window manager's root properties, reading titles,
 * coping with windows that are gone, sending close requests and handling the launcher's own FLTK
 * form. The fixture opens an XClient connection that plays the other programs and the window
 * manager, and a window list of its own. OtherProgramWindow objects create mapped windows; on a
 * bare server each new one lands on top, so creation order sets the stacking order the tests
 * expect.
 */
#include "platform/x11/x11_window_list.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include "gui/x_client.h"
#include "gui/xvfb_display.h"
#include "platform/fltk/fltk_toolkit.h"
#include "platform/posix/posix_clock.h"

namespace olma {
namespace {

using testing::OtherProgramWindow;
using testing::XClient;

constexpr int kPatienceMs = 10000;

class X11WindowListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This must come before XClient is built, because the shared server is what sets DISPLAY, and
    // XClient throws when it cannot open a display.
    OLMA_NEED_DISPLAY();
    x_ = std::make_unique<XClient>();
    windows_ = X11WindowList::Open(nullptr);
    ASSERT_TRUE(windows_);
  }

  // Sets a window list property on the root window as a window manager keeps it.
  void SetRootWindows(const char* name, const std::vector<Window>& windows) {
    // Xlib takes format-32 property data as an array of long, whatever the width of Window, so the
    // ids are widened here first.
    std::vector<long> items(windows.begin(), windows.end());
    XChangeProperty(x_->display(), DefaultRootWindow(x_->display()),
                    XInternAtom(x_->display(), name, False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()),
                    static_cast<int>(items.size()));
    // The window list reads through its own connection, so the property must reach the server
    // before the next request there.
    XSync(x_->display(), False);
  }
  void RemoveRootProperty(const char* name) {
    XDeleteProperty(x_->display(), DefaultRootWindow(x_->display()),
                    XInternAtom(x_->display(), name, False));
    XSync(x_->display(), False);
  }

  // Turns an X window id into the WindowHandle type that X11WindowList takes and returns.
  static WindowHandle H(const OtherProgramWindow& window) {
    return static_cast<WindowHandle>(window.id());
  }

  std::unique_ptr<XClient> x_;
  std::unique_ptr<X11WindowList> windows_;
};

TEST_F(X11WindowListTest, FindsAWindowByExactClassAndTitle) {
  OtherProgramWindow product(*x_, "RTClass", "O.L.M.A. 5");
  OtherProgramWindow other(*x_, "RTClass", "O.L.M.A. 5 - Messung");
  struct Case {
    const char* window_class;
    const char* title;
    WindowHandle expected;
  };
  // Class and title must both match, as whole strings and with case counted; a miss yields 0.
  const Case cases[] = {
      {"RTClass", "O.L.M.A. 5", H(product)},
      {"RTClass", "O.L.M.A. 5 - Messung", H(other)},
      {"RTClass", "O.L.M.A.", 0},  // part of a title is no match here
      {"OtherClass", "O.L.M.A. 5", 0},
      {"RTClass", "o.l.m.a. 5", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windows_->FindWindow(c.window_class, c.title), c.expected)
        << c.window_class << " " << c.title;
  }
}

// A bare X server keeps no stacking list: the root's children, in stacking order, stand in.
TEST_F(X11WindowListTest, WalksTheStackingOrderOfTheRootsChildren) {
  // Created in the order a, b, c, so the stacking from top to bottom is c, b, a.
  OtherProgramWindow a(*x_, "A", "a"), b(*x_, "B", "b"), c(*x_, "C", "c");
  EXPECT_EQ(windows_->StartWindow(), H(c));  // no active window: the top one
  EXPECT_EQ(windows_->NextWindow(H(c)), H(b));
  EXPECT_EQ(windows_->NextWindow(H(b)), H(a));
  EXPECT_EQ(windows_->PreviousWindow(H(a)), H(b));
  EXPECT_EQ(windows_->PreviousWindow(H(c)), 0);  // past the top
  EXPECT_EQ(windows_->NextWindow(0), 0);

  // Raising a makes the order from top to bottom a, c, b, so the window below a is c, and the
  // window above b is also c.
  windows_->BringToTop(H(a));
  EXPECT_EQ(windows_->StartWindow(), H(a));
  EXPECT_EQ(windows_->NextWindow(H(a)), H(c));
  EXPECT_EQ(windows_->PreviousWindow(H(b)), H(c));
}

// With a window manager its lists decide: the stacking order and the active window.
TEST_F(X11WindowListTest, FollowsTheWindowManagersListsWhereTheyExist) {
  OtherProgramWindow a(*x_, "A", "a"), b(*x_, "B", "b"), c(*x_, "C", "c");
  // With the order c, a, b from the bottom and a active, the walk starts at a. Next moves down to
  // c, Previous moves up to b, and c, the bottom window, has no next.
  SetRootWindows("_NET_CLIENT_LIST_STACKING", {c.id(), a.id(), b.id()});  // bottom to top
  SetRootWindows("_NET_ACTIVE_WINDOW", {a.id()});
  EXPECT_EQ(windows_->StartWindow(), H(a));
  EXPECT_EQ(windows_->NextWindow(H(a)), H(c));
  EXPECT_EQ(windows_->PreviousWindow(H(a)), H(b));
  EXPECT_EQ(windows_->NextWindow(H(c)), 0);
  // The server is shared by every test in the process, so the properties are removed to leave a
  // bare server for later tests.
  RemoveRootProperty("_NET_CLIENT_LIST_STACKING");
  RemoveRootProperty("_NET_ACTIVE_WINDOW");
}

TEST_F(X11WindowListTest, TitlesPreferTheUtf8NameAndAreCut) {
  OtherProgramWindow plain(*x_, "P", "O.L.M.A. 5");
  OtherProgramWindow named(*x_, "N", "Latin name");
  // The trailing bytes form one non-ASCII UTF-8 character, so the title can only match if
  // _NET_WM_NAME is read instead of the Latin WM_NAME.
  const std::string utf8 = "Viva Deziz Eraziv Orazu \xC3\xA4";
  XChangeProperty(x_->display(), named.id(), XInternAtom(x_->display(), "_NET_WM_NAME", False),
                  XInternAtom(x_->display(), "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  XSync(x_->display(), False);
  EXPECT_EQ(windows_->Title(H(plain), 142), "O.L.M.A. 5");
  EXPECT_EQ(windows_->Title(H(named), 142), utf8);
  // The limit counts bytes here: the first 5 bytes of "O.L.M.A. 5" give "O.L.M".
  EXPECT_EQ(windows_->Title(H(plain), 5), "O.L.M");
  EXPECT_EQ(windows_->Title(0, 142), "");
}

TEST_F(X11WindowListTest, AWindowThatIsGoneReadsAsNothing) {
  Window gone = 0;
  {
    OtherProgramWindow window(*x_, "RTClass", "O.L.M.A. 5");
    // The window is destroyed when the scope ends, so this id no longer names a window.
    gone = window.id();
  }
  const auto handle = static_cast<WindowHandle>(gone);
  EXPECT_EQ(windows_->Title(handle, 142), "");
  EXPECT_EQ(windows_->NextWindow(handle), 0);
  EXPECT_EQ(windows_->FindWindow("RTClass", "O.L.M.A. 5"), 0);
  windows_->SendCloseRequest(handle);  // harmless
  windows_->BringToTop(handle);
}

TEST_F(X11WindowListTest, CloseRequestReachesTheOtherProgram) {
  OtherProgramWindow product(*x_, "RTClass", "O.L.M.A. 5");
  windows_->SendCloseRequest(H(product));
  // The close request goes out on the list's connection and is read on the test's connection, so
  // it must cross the server.
  EXPECT_TRUE(product.AwaitCloseRequest(kPatienceMs));
}

// The launcher names its own window by the toolkit's handle.
TEST_F(X11WindowListTest, BringsTheLaunchersOwnFormToTheTop) {
  PosixClock clock;
  std::string reason;
  auto toolkit = FltkToolkit::Open(clock, reason);
  ASSERT_TRUE(toolkit) << reason;
  Form frm1;
  frm1.caption = "Install OLMA Version 5.3";
  toolkit->ShowForm(frm1);
  // One event round maps the form, so that it has an X window before NativeWindow is asked for it.
  toolkit->DoEvents();
  const Window own = static_cast<Window>(toolkit->NativeWindow(frm1));
  ASSERT_NE(own, 0u);
  OtherProgramWindow above(*x_, "RTClass", "O.L.M.A. 5");
  // The lambda is how the list turns a toolkit form handle into its X window; a handle with no
  // window gives 0.
  X11WindowList windows(XOpenDisplay(nullptr),
                        [&toolkit](WindowHandle handle) { return toolkit->NativeWindow(handle); });
  // The other program's window was created after the form, so it starts out on top.
  ASSERT_EQ(windows.StartWindow(), H(above));

  // Raising the form by its toolkit handle puts its X window above "above", which then comes next
  // below it.
  windows.BringToTop(toolkit->Handle(frm1));
  EXPECT_EQ(windows.StartWindow(), static_cast<WindowHandle>(own));
  EXPECT_EQ(windows.Title(toolkit->Handle(frm1), 142), "Install OLMA Version 5.3");
  EXPECT_EQ(windows.NextWindow(toolkit->Handle(frm1)), H(above));

  // A form that is loaded but not on the screen has no X window: its handle names none.
  Form hidden;
  // The form is loaded but never shown.
  toolkit->LoadForm(hidden);
  windows.BringToTop(toolkit->Handle(hidden));
  EXPECT_EQ(windows.StartWindow(), static_cast<WindowHandle>(own));
  EXPECT_EQ(windows.Title(toolkit->Handle(hidden), 142), "");
  EXPECT_EQ(windows.NextWindow(toolkit->Handle(hidden)), 0);
}

}  // namespace
}  // namespace olma
