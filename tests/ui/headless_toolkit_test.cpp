/*
 * Drives the headless toolkit directly and through a TestLauncher. Message boxes are answered from
 * caption rules and echoed to the error stream, timers fire from a ManualClock during event
 * processing, window messages reach the form whose handle they name, and console mode reads typed
 * keys from a file descriptor to run the whole main program.
 */
#include "platform/headless/headless_toolkit.h"

#include <gtest/gtest.h>

#include "core/main_loop.h"
#include "fakes/package_bytes.h"
#include "fakes/test_launcher.h"
#include "fakes/typed_keys.h"

namespace olma {
namespace {

using testing::ManualClock;
using testing::TestLauncher;

TEST(HeadlessBoxes, RulesAnswerByCaptionInOrderEachOnce) {
  ManualClock clock;
  std::ostringstream out, err;
  HeadlessOptions options;
  // Rules are matched by caption and each is used at most once, in list order; a box that no
  // remaining rule fits gets its default answer.
  options.answers = {{"No IPC found", MessageBoxAnswer::kYes},
                     {"Wrong IPC", MessageBoxAnswer::kNo},
                     {"No IPC found", MessageBoxAnswer::kNo},
                     {"Error", MessageBoxAnswer::kYes}};  // does not fit an OK box
  HeadlessToolkit toolkit(options, clock, out, err);
  const auto yes_no = MessageBoxButtons::kYesNo;
  EXPECT_EQ(toolkit.MessageBox("a", "No IPC found", yes_no), MessageBoxAnswer::kYes);
  EXPECT_EQ(toolkit.MessageBox("a", "No IPC found", yes_no), MessageBoxAnswer::kNo);
  // Both rules for this caption are used up, so the yes/no box falls back to No.
  EXPECT_EQ(toolkit.MessageBox("a", "No IPC found", yes_no), MessageBoxAnswer::kNo);  // default
  // The "Wrong IPC" rule was skipped by the earlier boxes, so it is still there to be used now.
  EXPECT_EQ(toolkit.MessageBox("b", "Wrong IPC", yes_no), MessageBoxAnswer::kNo);
  // The Yes rule cannot answer an OK box, so the box is answered OK.
  EXPECT_EQ(toolkit.MessageBox("c", "Error", MessageBoxButtons::kOk), MessageBoxAnswer::kOk);
  EXPECT_EQ(toolkit.MessageBox("d", "Other", MessageBoxButtons::kOk), MessageBoxAnswer::kOk);
}

TEST(HeadlessBoxes, PrintsCaptionTextAndAnswer) {
  ManualClock clock;
  std::ostringstream out, err;
  HeadlessToolkit toolkit({}, clock, out, err);
  toolkit.MessageBox("Wrong install.dat\nor no install.dat found\nInstallation aborted!", "Error",
                     MessageBoxButtons::kOk);
  // Each line of the text is indented by two spaces, and the chosen answer follows an arrow.
  EXPECT_EQ(err.str(),
            "[message box] Error\n  Wrong install.dat\n  or no install.dat found\n"
            "  Installation aborted!\n  -> OK\n");
}

TEST(HeadlessTimers, FireWhenDueDuringEventProcessing) {
  TestLauncher t;
  Form form;
  Timer timer;
  int ticks = 0;
  timer.interval_ms = 100;
  timer.enabled = true;
  timer.Tick = [&] { ++ticks; };
  form.timers.push_back(&timer);
  t.toolkit.LoadForm(form);
  t.toolkit.DoEvents();  // starts the interval
  // One millisecond short of the interval, the timer must not fire yet.
  t.clock.Advance(99);
  t.toolkit.DoEvents();
  EXPECT_EQ(ticks, 0);
  t.clock.Advance(1);
  t.toolkit.DoEvents();
  EXPECT_EQ(ticks, 1);
  t.toolkit.CloseForm(form);  // closing the form stops its timer
  t.clock.Advance(500);
  t.toolkit.DoEvents();
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(timer.enabled);
}

TEST(HeadlessMessages, ReachTheFormThatOwnsTheWindow) {
  TestLauncher t;
  Form a, b;
  int to_a = 0, to_b = 0;
  a.Message = [&](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) { ++to_a; };
  b.Message = [&](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) { ++to_b; };
  t.toolkit.LoadForm(a);
  t.toolkit.LoadForm(b);
  ASSERT_NE(t.toolkit.Handle(a), t.toolkit.Handle(b));
  t.toolkit.DeliverMessage(t.toolkit.Handle(b), 1025, 7, 1);
  EXPECT_EQ(to_a, 0);
  EXPECT_EQ(to_b, 1);
  t.toolkit.CloseForm(b);
  // A closed form no longer has a handle; 0 stands for no window.
  EXPECT_EQ(t.toolkit.Handle(b), 0);
}

// A person at the terminal chooses English, ticks the trace box and closes the form.
TEST(ConsoleToolkit, PersonChoosesLanguageTicksTraceAndCloses) {
  // No host is found: "n" goes on without searching again. Then the menu: 1 Deutsch,
  // 2 English, 3 start, 4 trace box; 0 closes.
  const testing::TypedKeys keys("n\n2\n4\n0\n");
  ASSERT_GE(keys.fd(), 0);
  HeadlessOptions options;
  options.mode = HeadlessMode::kConsole;
  options.input_fd = keys.fd();
  TestLauncher t(options);
  t.medium.Write("Data.dat", testing::PackageBytes("program"));
  // Closing the form with 0 before starting the installation gives kExitClosedWithoutStart.
  EXPECT_EQ(MainProgram(t.launcher), kExitClosedWithoutStart);
  EXPECT_EQ(t.launcher.settings.language, "EN");
  EXPECT_TRUE(t.toolkit.TraceWindowShown());
  EXPECT_NE(t.out.str().find("(2) English  <"), std::string::npos) << t.out.str();
  EXPECT_NE(t.out.str().find("(4) [x] Trace"), std::string::npos) << t.out.str();
  // Trace lines reach the output stream with a "trace: " prefix; this one reports the missing
  // install ini.
  EXPECT_NE(t.out.str().find("trace: install ini nicht gefunden"), std::string::npos);
}

}  // namespace
}  // namespace olma
