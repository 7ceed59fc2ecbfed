/*
 * Tests HeadlessWindowList over a HeadlessToolkit that holds two forms, main and wait, loaded in
 * that order. The fixture counts calls to main's Close, so the close-request test can see that the
 * form's own close handler runs.
 */
#include "platform/headless/headless_window_list.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fakes/manual_clock.h"

namespace olma {
namespace {

struct HeadlessWindowListTest : ::testing::Test {
  // Members are built in declaration order: clock, out and err exist before the toolkit takes
  // them, and the toolkit exists before windows takes it.
  HeadlessWindowListTest() : toolkit({}, clock, out, err), windows(toolkit) {
    main.caption = "Install OLMA Version 5.3";
    main.Close = [this] { ++main_closed; };
    wait.caption = "Please wait";
    toolkit.LoadForm(main);
    toolkit.LoadForm(wait);  // loaded last: on top
  }
  WindowHandle Of(const Form& form) { return toolkit.Handle(form); }

  testing::ManualClock clock;
  std::ostringstream out, err;
  HeadlessToolkit toolkit;
  HeadlessWindowList windows;
  Form main;
  Form wait;
  int main_closed = 0;
};

TEST_F(HeadlessWindowListTest, TheLaunchersFormsAreTheOnlyWindows) {
  const std::string form_class(HeadlessWindowList::kFormClass);
  EXPECT_EQ(windows.FindWindow(form_class, "Please wait"), Of(wait));
  // The caption must match whole; a prefix finds nothing.
  EXPECT_EQ(windows.FindWindow(form_class, "Please"), 0);
  // Only kFormClass names the launcher's forms.
  EXPECT_EQ(windows.FindWindow("RTClass", "Please wait"), 0);
  EXPECT_EQ(windows.FindWindow("RTClass", "O.L.M.A. 5"), 0);

  // Loaded forms that are not shown are not listed.
  EXPECT_EQ(windows.StartWindow(), 0);  // nothing shown yet
  toolkit.ShowForm(main);
  EXPECT_EQ(windows.StartWindow(), Of(main));
  toolkit.ShowForm(wait);
  EXPECT_EQ(windows.StartWindow(), Of(wait));

  // The order runs from the top, wait then main. Next moves down and Previous moves up, and both
  // give 0 past either end or when starting from 0.
  EXPECT_EQ(windows.NextWindow(Of(wait)), Of(main));
  EXPECT_EQ(windows.NextWindow(Of(main)), 0);
  EXPECT_EQ(windows.PreviousWindow(Of(main)), Of(wait));
  EXPECT_EQ(windows.PreviousWindow(Of(wait)), 0);
  EXPECT_EQ(windows.NextWindow(0), 0);
  EXPECT_EQ(windows.PreviousWindow(0), 0);

  // Bringing main to the top reverses the order.
  windows.BringToTop(Of(main));
  EXPECT_EQ(windows.StartWindow(), Of(main));
  EXPECT_EQ(windows.NextWindow(Of(main)), Of(wait));

  EXPECT_EQ(windows.Title(Of(main), 142), "Install OLMA Version 5.3");
  // The length cuts the title: 7 keeps the first seven characters.
  EXPECT_EQ(windows.Title(Of(main), 7), "Install");
  EXPECT_EQ(windows.Title(0, 142), "");
}

TEST_F(HeadlessWindowListTest, TheCloseRequestClosesTheFormAsItsCloseBoxWould) {
  const WindowHandle handle = Of(main);
  windows.SendCloseRequest(handle);
  EXPECT_EQ(main_closed, 1);
  EXPECT_FALSE(main.loaded);
  // After the close the handle names nothing: its title is empty and wait has no window below it.
  EXPECT_EQ(windows.Title(handle, 142), "");
  EXPECT_EQ(windows.NextWindow(Of(wait)), 0);
  windows.SendCloseRequest(handle);  // no window any more: nothing happens
  EXPECT_EQ(main_closed, 1);
}

}  // namespace
}  // namespace olma
