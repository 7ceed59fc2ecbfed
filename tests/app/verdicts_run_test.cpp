#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/loopback_store.h"
#include "fakes/package_bytes.h"
#include "fakes/run_program.h"
#include "fakes/temp_folder.h"

namespace olma {
namespace {

using testing::RunIn;
using testing::TempFolder;

const std::string kLauncher = OLMA_SETUP_BINARY;

std::string SystemJson(const std::string& caption, const std::string& architecture) {
  return R"({"Win32_OperatingSystem": [{"Caption": ")" + caption + R"(", "OSArchitecture": ")" +
         architecture + R"(", "OSLanguage": 1031}]})";
}

// A medium with a good package and a machine folder, run with nobody at the screen.
struct VerdictRun : ::testing::Test {
  // The host is a fixed loopback address: these runs never search the machine's network.
  VerdictRun() {
    medium.Write("Data.dat", testing::PackageBytes("program"));
    machine.Write("HKLM.reg", testing::LoopbackHostStore(testing::ClosedPortValue()));
  }
  testing::ProgramRun Run(const std::string& options = "") {
    return RunIn(medium.path(),
                 kLauncher + " --ui none --machine '" + machine.path() + "' " + options);
  }
  std::string StoredText() {
    std::ostringstream text;
    text << std::ifstream(machine / "HKLM.reg").rdbuf();
    return text.str();
  }
  TempFolder medium;
  TempFolder machine;
};

TEST_F(VerdictRun, WithoutSystemJsonThisLinuxIsNoWindows) {
  const auto run = Run();
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("trace: Check for :"), std::string::npos);
  EXPECT_EQ(StoredText().find("Win_Version"), std::string::npos);
}

TEST_F(VerdictRun, ABrokenSystemJsonIsTracedAndRejected) {
  machine.Write("system.json", "{\"Win32_OperatingSystem\": [");
  const auto run = Run();
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("trace: Object could not initialized\ntrace:   " + machine.path() +
                         "/system.json: line 1 column 28: "),
            std::string::npos)
      << run.err;
}

// A console whose input has ended has nobody to free space either; the run must not go
// round showing the same box.
TEST_F(VerdictRun, TooLittleDiskSpaceEndsWithStatus7WhenTheConsoleInputHasEnded) {
  machine.Write("system.json", SystemJson("Microsoft Windows 10 Pro", "64-Bit"));
  machine.Write("HKLM.reg", testing::LoopbackHostStore(testing::ClosedPortValue() +
                                                       "\"Prog_Path\"=\"/proc/olma\"\r\n"));
  const auto run = RunIn(medium.path(), "timeout 10 " + kLauncher + " --ui console --machine '" +
                                            machine.path() + "'");
  EXPECT_EQ(run.status, 7) << run.err.substr(0, 2000);
  const std::string printed = run.out + run.err;
  std::size_t boxes = 0;
  for (std::size_t at = 0; (at = printed.find("Disk Space too small", at)) != std::string::npos;
       ++at) {
    ++boxes;
  }
  EXPECT_EQ(boxes, 1u) << printed.substr(0, 2000);
}

}  // namespace
}  // namespace olma
