#include <gtest/gtest.h>

#include <algorithm>

#include "core/main_loop.h"
#include "core/run_flag.h"
#include "fakes/package_bytes.h"
#include "fakes/test_launcher.h"

namespace olma {
namespace {

using testing::TestLauncher;

using testing::PackageBytes;

long CountTraced(const TestLauncher& t, const std::string& line) {
  return std::count(t.trace().begin(), t.trace().end(), line);
}

TEST(MainProgram, ClosingTheMainFormEndsTheRunAndClosesEveryForm) {
  TestLauncher t;  // nobody at the screen: the main form is closed as soon as it waits
  t.medium.Write("Data.dat", PackageBytes("program", " OLMA 5 ", "5.3.4435"));
  EXPECT_EQ(MainProgram(t.launcher), kExitClosedWithoutStart);
  EXPECT_TRUE(QuitRequested(t.launcher));
  EXPECT_FALSE(t.launcher.forms.frm1.loaded);
  EXPECT_FALSE(t.launcher.forms.frm2.loaded);
  EXPECT_EQ(CountTraced(t, "install ini nicht gefunden"), 1);
  EXPECT_EQ(t.launcher.forms.frm1.caption, "Install OLMA 5 Version 5.3.4435");
}

TEST(MainProgram, APassEndingWithoutTheFlagStartsANewPass) {
  TestLauncher t;
  t.medium.Write("Data.dat", PackageBytes("program"));
  // The first time the main form appears, something hides it: no form is current any more,
  // the flag is still empty, so a new pass runs and shows the form again.
  t.launcher.forms.frm1.Activate = [&t] {
    t.launcher.forms.frm1.Activate = nullptr;
    t.toolkit.PostUserAction([&t] { t.toolkit.HideForm(t.launcher.forms.frm1); });
  };
  EXPECT_EQ(MainProgram(t.launcher), kExitClosedWithoutStart);
  EXPECT_EQ(CountTraced(t, "install ini nicht gefunden"), 2);
}

TEST(MainProgram, TheFlagIsNeverClearedOnceSet) {
  TestLauncher t;
  RequestQuit(t.launcher);
  t.toolkit.LoadForm(t.launcher.forms.frm2);
  t.launcher.forms.frm1.chk1.Toggle();
  t.toolkit.DoEvents();
  EXPECT_TRUE(QuitRequested(t.launcher));
}

TEST(MainProgram, AWrongPackageEndsTheRunWithItsBox) {
  TestLauncher t;  // no Data.dat
  EXPECT_EQ(MainProgram(t.launcher), kExitDescriptorVerdict);
  EXPECT_NE(t.err.str().find("[message box] Error\n  Wrong install.dat\n  or no install.dat found\n"
                             "  Installation aborted!\n  -> OK\n"),
            std::string::npos)
      << t.err.str();
  EXPECT_EQ(CountTraced(t, "install ini nicht gefunden"), 0);
  EXPECT_FALSE(t.launcher.forms.frm1.loaded);
}

TEST(Trace, AnOpenLineIsContinuedByTheNextText) {
  TestLauncher t;
  std::vector<std::string> logged;
  t.launcher.trace.SetLog([&](const std::string& line) { logged.push_back(line); });
  t.launcher.trace.Part("Start==> a.exe Return==>");
  t.launcher.trace.Part("OK | ");
  EXPECT_TRUE(logged.empty());
  t.launcher.trace.Line(" Finished ==> 0");
  t.launcher.trace.Line("next");
  EXPECT_EQ(logged,
            (std::vector<std::string>{"Start==> a.exe Return==>OK |  Finished ==> 0", "next"}));
}

}  // namespace
}  // namespace olma
