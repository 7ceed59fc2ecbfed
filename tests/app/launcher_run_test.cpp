#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fakes/loopback_store.h"
#include "fakes/package_bytes.h"
#include "fakes/run_program.h"
#include "fakes/temp_folder.h"

namespace olma {
namespace {

using testing::RunIn;
using testing::TempFolder;

const std::string kLauncher = OLMA_SETUP_BINARY;

// Without a display the desktop cannot be had: asked for, it is a wrong command line; on
// auto the launcher runs without windows.
TEST(LauncherRun, UiChoiceWithoutADisplay) {
  struct Case {
    const char* environment;
    const char* ui;
    int status;
    const char* err_part;
  };
  const Case cases[] = {
      {"env -u DISPLAY", "gui", 64, "olma-setup: --ui gui: "},
      {"env DISPLAY=:65000", "gui", 64, "olma-setup: --ui gui: "},
      {"env -u DISPLAY", "auto", 2, "[message box] Error\n"},
      {"env DISPLAY=:65000", "auto", 2, "[message box] Error\n"},
  };
  for (const Case& c : cases) {
    TempFolder medium;
    TempFolder machine;
    const auto run = RunIn(medium.path(), std::string(c.environment) + " " + kLauncher + " --ui " +
                                              c.ui + " --machine '" + machine.path() + "'");
    EXPECT_EQ(run.status, c.status) << c.environment << " " << c.ui << "\n" << run.err;
    EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
    if (c.status == 64) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
}

// A second start while a launcher runs on the same machine folder ends at once; one on a
// machine folder of its own runs as usual.
TEST(LauncherRun, ASecondCopyEndsWithStatus8WhileTheFirstRuns) {
  TempFolder base;
  base.Write("medium/Data.dat",
             testing::PackageBytes("#!/bin/sh\ntouch '" + base / "started" + "'\nwhile [ ! -e '" +
                                   base / "release" + "' ]; do sleep 0.05; done\n"));
  base.Write("medium/install.ini", "[Setup]\r\nCheck_OS_Version=0\r\n");
  base.Write("machine/HKLM.reg", testing::LoopbackHostStore(testing::ClosedPortValue()));
  base.Write("other/HKLM.reg", testing::LoopbackHostStore(testing::ClosedPortValue()));
  std::filesystem::create_directories(base / "temp");
  const std::string first = "cd '" + base / "medium" + "' && env TMPDIR='" + base / "temp" + "' " +
                            kLauncher + " --ui none --unattended --machine '" + base / "machine" +
                            "' </dev/null >/dev/null 2>&1; echo $? > '" + base / "first-status" +
                            "'";
  ASSERT_EQ(std::system(("(" + first + ") &").c_str()), 0);
  // The first launcher waits for its setup program, which waits for the test.
  for (int i = 0; i < 400 && !std::filesystem::exists(base / "started"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(std::filesystem::exists(base / "started"));

  const auto second = RunIn(
      base / "medium", kLauncher + " --ui none --unattended --machine '" + base / "machine" + "'");
  EXPECT_EQ(second.status, 8) << second.err;
  EXPECT_EQ(second.err, "olma-setup: another copy of the launcher is running\n");
  const auto elsewhere =
      RunIn(base / "medium", kLauncher + " --ui none --machine '" + base / "other" + "'");
  EXPECT_EQ(elsewhere.status, 5) << elsewhere.err;

  base.Write("release", "");
  for (int i = 0; i < 400 && !std::filesystem::exists(base / "first-status"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::ostringstream first_status;
  first_status << std::ifstream(base / "first-status").rdbuf();
  EXPECT_EQ(first_status.str(), "0\n");
  // Once it has ended, the next start runs.
  EXPECT_EQ(
      RunIn(base / "medium", kLauncher + " --ui none --machine '" + base / "machine" + "'").status,
      5);
}

}  // namespace
}  // namespace olma
