/*
 * Tests RunProgram on a live tick source. RunProgram starts a command line in a folder and keeps
 * the toolkit's events and timers running until the program ends. It then traces the start result
 * and the exit code, and with hide flag 1 it hides the main form no sooner than two seconds after
 * the start. A TickLog form watches from inside that event loop, so the tests can see when timers
 * fired and what the form looked like at the time. A program that cannot start yields one message
 * box, a false result and no wait.
 */
#include "handoff/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/test_launcher.h"

namespace olma {
namespace {

using testing::TestLauncher;
using testing::Ticks;

// Turns off closing the main form when idle, so frm1 stays loaded and its visibility can be
// checked after a run.
HeadlessOptions FormsStayOpen() {
  HeadlessOptions options;
  options.close_main_form_when_idle = false;
  return options;
}

// A form of the test's own whose timer notes when it ticked and what it saw then.
struct TickLog {
  struct Tick {
    std::int64_t at_ms;
    bool main_form_visible;
    bool program_done;
  };

  // Its 50 ms timer records the time of each tick, whether frm1 is shown, and whether the marker
  // file exists. The lambda holds the launcher by reference, so the log must not outlive it.
  TickLog(TestLauncher& t, std::string done_marker) {
    timer.interval_ms = 50;
    timer.enabled = true;
    timer.Tick = [this, &t, done_marker] {
      ticks.push_back({t.ticking.TickMs(), t.launcher.forms.frm1.visible,
                       std::filesystem::exists(done_marker)});
    };
    form.name = "watch";
    form.timers.push_back(&timer);
    // Loading the form registers the timer with the toolkit, so it fires while RunProgram is
    // handling events.
    t.toolkit.LoadForm(form);
  }

  Form form;
  Timer timer;
  std::vector<Tick> ticks;
};

class RunProgramTest : public ::testing::Test {
 protected:
  // Live ticks make the delays real. The main form is shown first so that hiding it can be
  // observed.
  RunProgramTest() : t(FormsStayOpen(), Ticks::kLive) { t.toolkit.ShowForm(frm1()); }

  MainForm& frm1() { return t.launcher.forms.frm1; }
  // The fake toolkit writes message boxes to its error stream under a "[message box]" tag.
  // Occurrences are counted by searching again from one past each hit.
  std::size_t BoxCount() const {
    const std::string err = t.err.str();
    std::size_t count = 0;
    for (auto at = err.find("[message box]"); at != std::string::npos;
         at = err.find("[message box]", at + 1)) {
      ++count;
    }
    return count;
  }

  TestLauncher t;
};

TEST_F(RunProgramTest, HidesTheFormTwoSecondsAfterTheStartAlsoWhenTheProgramEndedAtOnce) {
  const std::string program = t.medium.WriteProgram("quick", "exit 0");
  // The marker path is never created; only the time and visibility fields matter here.
  TickLog log(t, t.medium / "unused");
  const std::int64_t start = t.ticking.TickMs();

  EXPECT_TRUE(RunProgram(t.launcher, program, t.medium.path(), 1, frm1()));

  EXPECT_FALSE(frm1().visible);
  EXPECT_TRUE(frm1().loaded);
  // The program exits at once, yet at least 2000 ms pass before RunProgram returns.
  EXPECT_GE(t.ticking.TickMs() - start, 2000);
  // Events went on being handled during the delay, with the form still shown.
  ASSERT_GE(log.ticks.size(), 10u);
  for (const auto& tick : log.ticks) {
    // Every tick before the 2000 ms mark must have seen the form still visible.
    EXPECT_TRUE(tick.main_form_visible || tick.at_ms - start >= 2000) << tick.at_ms - start;
  }
  EXPECT_EQ(t.trace().back(), "Start==> " + program + " Return==>OK |  Finished ==> 0");
  EXPECT_EQ(BoxCount(), 0u);
}

TEST_F(RunProgramTest, TimersRunWhileTheProgramRunsAndTheRunnerReturnsAfterItsEnd) {
  const std::string done = t.medium / "done";
  // The program sleeps one second and only then creates the marker, so a tick can land before the
  // program ends.
  const std::string program = t.medium.WriteProgram("slow", "sleep 1; : > '" + done + "'");
  TickLog log(t, done);

  EXPECT_TRUE(RunProgram(t.launcher, program, t.medium.path(), 0, frm1()));

  EXPECT_TRUE(std::filesystem::exists(done));
  ASSERT_FALSE(log.ticks.empty());
  // The first tick came before the program finished, which shows events were handled during the
  // wait.
  EXPECT_FALSE(log.ticks.front().program_done);
  // One second at 50 ms a tick is about 20 ticks; 5 is a loose floor.
  EXPECT_GE(log.ticks.size(), 5u);
}

TEST_F(RunProgramTest, OnlyHideFlagOneHidesAndEveryCallWaitsForTheEnd) {
  const std::string done = t.medium / "done";
  const std::string program =
      t.medium.WriteProgram("seven", "sleep 0.2; : > '" + done + "'; exit 7");
  for (const int hide_flag : {0, 2, -1}) {
    // Removing the marker in each round makes each call prove on its own that it waited for the
    // end.
    std::filesystem::remove(done);
    // The argument stays on the traced command line, and exit code 7 is traced as the result.
    EXPECT_TRUE(RunProgram(t.launcher, program + " /l=German", t.medium.path(), hide_flag, frm1()));
    EXPECT_TRUE(frm1().visible) << hide_flag;
    EXPECT_TRUE(std::filesystem::exists(done)) << hide_flag;
    EXPECT_EQ(t.trace().back(), "Start==> " + program + " /l=German Return==>OK |  Finished ==> 7");
  }
}

TEST_F(RunProgramTest, ProgramThatCannotStartGivesOneBoxAndNeitherHidesNorWaits) {
  const std::string command_line = t.medium / "no such setup.exe" + " /l=English";

  EXPECT_FALSE(RunProgram(t.launcher, command_line, t.medium.path(), 1, frm1()));

  EXPECT_EQ(BoxCount(), 1u);
  // The box is titled "Setup" and quotes the whole command line, argument included.
  EXPECT_NE(t.err.str().find("[message box] Setup\n  Could not start: " + command_line + "\n"),
            std::string::npos)
      << t.err.str();
  EXPECT_TRUE(frm1().visible);
  // A failed start is traced as "Fails" with exit code 0.
  EXPECT_EQ(t.trace().back(), "Start==> " + command_line + " Return==>Fails |  Finished ==> 0");
}

// A program that itself ends with the still-active code.
class EndsWithStillActive : public Processes {
 public:
  // Every start yields handle 7, which the test then expects to see closed.
  ProcessHandle Start(const std::string&, const std::string&) override { return 7; }
  DocumentBatch WriteDocumentBatch(const std::string&, const std::string&) override {
    return DocumentBatch::kFailed;
  }
  // The exit code always reads as still active, so the runner cannot learn of the end from the
  // code alone.
  std::optional<std::uint32_t> ExitCode(ProcessHandle) override { return kStillActive; }
  // Reports running on the first check and ended from the second on.
  bool HasEnded(ProcessHandle) override { return ++end_checks >= 2; }
  EventSource* EndEvent(ProcessHandle) override { return nullptr; }
  void Close(ProcessHandle process) override { closed = process; }

  int end_checks = 0;
  ProcessHandle closed = 0;
};

TEST_F(RunProgramTest, ProgramEndingWithTheStillActiveCodeIsSeenToEnd) {
  EndsWithStillActive processes;
  Launcher launcher(Platform{t.registry, t.files, t.ticking, t.shell, t.toolkit, t.sockets,
                             processes, t.system_query, t.window_list});

  EXPECT_TRUE(RunProgram(launcher, "setup.exe", t.medium.path(), 0, frm1()));

  EXPECT_EQ(processes.closed, 7);
  // The still-active code is then traced as an ordinary exit code, here 259.
  EXPECT_EQ(launcher.trace.lines().back(), "Start==> setup.exe Return==>OK |  Finished ==> 259");
}

}  // namespace
}  // namespace olma
