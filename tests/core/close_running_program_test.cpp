/*
 * Checks how CloseRunningProgram finds a running product window and asks it to close. It runs on a
 * TestLauncher whose fake window list records every find call, title read, close request and
 * bring-to-top. The fixture points prog_path at the fake medium and writes the program file there,
 * so each test starts with the program installed. Each case fills the window list, sets the window
 * the walk starts from and how many exact lookups miss, then compares the handles asked to close.
 * The last test builds a second launcher without the program file to show that nothing is looked
 * up then.
 */
#include <gtest/gtest.h>

#include "core/pass_steps.h"
#include "core/settings.h"
#include "fakes/test_launcher.h"

namespace olma {
namespace {

using testing::FakeWindowList;
using testing::TestLauncher;

// Class and title for the exact lookup; the walk cases show that a title merely containing kTitle
// also matches, under any class.
constexpr std::string_view kClass = "RTClass";
constexpr std::string_view kTitle = "O.L.M.A. 5";

// A launcher whose product folder holds the product program.
struct CloseTest : ::testing::Test {
  // The settings are initialised first and prog_path is set afterwards, so this folder is the one
  // in force; the program file written into it is what counts as installed.
  CloseTest() {
    InitSettings(t.launcher);
    t.launcher.settings.prog_path = t.medium.path() + "/";
    t.medium.Write("OLMA5.exe", "MZ");
  }
  // The trace text passed here is what TracesOnlyWhenTheProgramIsInstalled looks for.
  void Close() { CloseRunningProgram(t.launcher, "OLMA5.exe", "OLMA5 schließen", kClass, kTitle); }
  TestLauncher t;
};

struct WalkCase {
  std::string name;
  std::vector<FakeWindowList::Window> windows;  // top of the z-order first
  // The window the walk starts from; windows listed before it lie above it in the z-order, those
  // after it below.
  WindowHandle start;
  // Number of exact lookups that fail before the window is found; 1 makes the first look miss and
  // the second find window 7.
  int misses_before_found;
  // Handles expected to get a close request, in order; empty means none.
  std::vector<WindowHandle> closed;
};

TEST_F(CloseTest, FindsTheWindowByClassAndTitleElseByWalkingTheZOrder) {
  // The title is 150 characters and only the first 142 are read, which keep just the first two of
  // the ten characters of kTitle, so the window is not matched.
  const std::string cut_title = std::string(140, 'x') + "O.L.M.A. 5";
  const WalkCase cases[] = {
      {"exact class and title", {{1, "Shell", "Desktop"}, {7, "RTClass", "O.L.M.A. 5"}}, 1, 0, {7}},
      {"window appears on the second look", {{7, "RTClass", "O.L.M.A. 5"}}, 0, 1, {7}},
      {"title below the start window",
       {{1, "Launcher", "Please wait"}, {2, "Other", ""}, {3, "X", "Messung - O.L.M.A. 5 [1]"}},
       1,
       0,
       {3}},
      {"title above the start window",
       {{3, "X", "O.L.M.A. 5 Viewer"}, {4, "Y", "Editor"}, {1, "Launcher", "Please wait"}},
       1,
       0,
       {3}},
      {"exact title under another class", {{1, "A", "a"}, {5, "Other", "O.L.M.A. 5"}}, 1, 0, {5}},
      {"title beyond the 142 characters read", {{1, "A", "a"}, {2, "B", cut_title}}, 1, 0, {}},
      {"nothing of the kind", {{1, "A", "Editor"}, {2, "B", "OLMA 5"}}, 1, 0, {}},
      {"no window at all", {}, 0, 0, {}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fake list per case, so counters and recorded requests of the previous case do not
    // carry over.
    t.window_list = FakeWindowList();
    t.window_list.windows = c.windows;
    t.window_list.start_window = c.start;
    t.window_list.misses_before_found = c.misses_before_found;
    Close();
    EXPECT_EQ(t.window_list.close_requests, c.closed);
    // Found or not, the launcher's main form is brought to the top exactly once, even with no
    // windows at all.
    EXPECT_EQ(t.window_list.brought_to_top,
              std::vector<WindowHandle>{t.toolkit.Handle(t.launcher.forms.frm1)});
  }
  // Guards the check above: a zero handle for frm1 would let the comparison pass without frm1
  // having a real handle.
  EXPECT_NE(t.toolkit.Handle(t.launcher.forms.frm1), 0);
}

// Lists 5100 windows below the topmost start window; only the window at index 5001 or at 5002
// carries the title.
TEST_F(CloseTest, TheWalkEndsAfter5001StepsEachWay) {
  for (const auto& [target_index, found] :
       std::vector<std::pair<std::size_t, bool>>{{5001, true}, {5002, false}}) {
    SCOPED_TRACE(target_index);
    t.window_list = FakeWindowList();
    for (std::size_t i = 0; i < 5100; ++i) {
      const auto handle = static_cast<WindowHandle>(i + 1);
      t.window_list.windows.push_back({handle, "W", i == target_index ? "O.L.M.A. 5" : "other"});
    }
    // With the start at the top, only the downward walk can reach the target, so its index alone
    // decides whether it lies within the step limit.
    t.window_list.start_window = 1;  // the topmost: nothing above it
    Close();
    EXPECT_EQ(t.window_list.close_requests.size(), found ? 1u : 0u);
    // At most 5001 titles are read in all, although 5100 windows are listed.
    EXPECT_LE(t.window_list.title_reads, 5001);
  }
}

TEST_F(CloseTest, TracesOnlyWhenTheProgramIsInstalled) {
  t.window_list.windows = {{7, "RTClass", "O.L.M.A. 5"}};
  Close();
  EXPECT_TRUE(t.Traced("OLMA5 schließen"));
  EXPECT_EQ(t.window_list.close_requests, std::vector<WindowHandle>{7});

  // A second launcher whose medium lacks the program file: the same window is open, yet there is
  // no trace, no find call, no close request and no bring-to-top.
  TestLauncher without;
  InitSettings(without.launcher);
  without.launcher.settings.prog_path = without.medium.path() + "/";
  without.window_list.windows = {{7, "RTClass", "O.L.M.A. 5"}};
  CloseRunningProgram(without.launcher, "OLMA5.exe", "OLMA5 schließen", kClass, kTitle);
  EXPECT_FALSE(without.Traced("OLMA5 schließen"));
  EXPECT_EQ(without.window_list.find_calls, 0);
  EXPECT_TRUE(without.window_list.close_requests.empty());
  EXPECT_TRUE(without.window_list.brought_to_top.empty());
}

}  // namespace
}  // namespace olma
