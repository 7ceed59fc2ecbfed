#include <gtest/gtest.h>

#include "fakes/test_launcher.h"
#include "handoff/package_list.h"

namespace olma {
namespace {

using testing::TestLauncher;

// The packages are shell scripts that note how they were called.
class RunPackageListTest : public ::testing::Test {
 protected:
  RunPackageListTest() {
    t.launcher.settings.language = "GE";
    t.launcher.forms.frm5.Activate = [this] { ++progress_shown; };
  }

  // A package that notes its name and arguments in the shared log, and its working folder
  // in another.
  void WritePackage(const std::string& name) {
    t.medium.WriteProgram("OLMA Medium/" + name, "echo \"" + name + "\" \"$@\" >> '" +
                                                     (t.machine / "packages.log") + "'\npwd >> '" +
                                                     (t.machine / "folders.log") + "'");
  }

  TestLauncher t;
  int progress_shown = 0;
};

TEST_F(RunPackageListTest, RunsThePresentPackagesInFileOrderWithTheOptionWhereFlagged) {
  t.files.program_folder = t.medium / "OLMA Medium";
  WritePackage("a.exe");
  WritePackage("b tool.exe");
  WritePackage("c.exe");
  t.medium.Write("OLMA Medium/FullInst.dat",
                 "a.exe, 1\r\nmissing.exe,1\r\nb tool.exe,0\r\nc.exe,1,\r\n");

  RunPackageList(t.launcher);

  EXPECT_EQ(t.machine.Read("packages.log"), "a.exe /l=German\nb tool.exe\nc.exe /l=German\n");
  // Each in the launcher's folder, whatever the current folder is.
  const std::string in_program_folder = t.files.program_folder + "\n";
  EXPECT_EQ(t.machine.Read("folders.log"),
            in_program_folder + in_program_folder + in_program_folder);
  const std::string folder = t.files.program_folder + "/";
  for (const std::string& line : std::vector<std::string>{
           "Package list: " + folder + "FullInst.dat",
           "Package: missing.exe, 1",
           "Start==> \"" + folder + "a.exe\" /l=German Return==>OK |  Finished ==> 0",
           "Start==> \"" + folder + "b tool.exe\" Return==>OK |  Finished ==> 0",
       }) {
    EXPECT_TRUE(t.Traced(line)) << line;
  }
  EXPECT_EQ(progress_shown, 1);
  const ProgressForm& frm5 = t.launcher.forms.frm5;
  EXPECT_FALSE(frm5.loaded);
  EXPECT_EQ(frm5.lbl5.caption, "Install Package:");
  EXPECT_EQ(frm5.lbl8.caption, "");  // the empty item after the last comma
  EXPECT_EQ(frm5.lbl6.caption, "");
}

TEST_F(RunPackageListTest, WithoutAListNothingRunsAndTheProgressFormStaysAway) {
  RunPackageList(t.launcher);
  EXPECT_EQ(progress_shown, 0);
  EXPECT_EQ(t.trace(), std::vector<std::string>{"Package list: " + t.medium / "FullInst.dat"});
}

}  // namespace
}  // namespace olma
