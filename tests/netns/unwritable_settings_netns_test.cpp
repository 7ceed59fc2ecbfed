// An unattended installation whose registry store holds a broken line: the launcher cannot
// read its host address, so it searches, which it does in a namespace with only loopback.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "fakes/temp_folder.h"
#include "netns/child_process.h"
#include "netns/netns_lab.h"

namespace olma {
namespace {

using testing::NetnsLab;

TEST(UnwritableSettingsNetns, ABrokenStoreEndsTheHandoffWithStatus9BeforeAnyProgramRuns) {
  // An empty reason means namespaces can be made.
  const std::string reason = NetnsLab::Unavailable();
  if (!reason.empty()) {
    // FAIL returns from the test, so the skip is reached only when the lab is not required.
    if (NetnsLab::Required()) FAIL() << reason << " (OLMA_REQUIRE_NETNS=1)";
    GTEST_SKIP() << reason;
  }
  NetnsLab lab;
  // The namespace has only loopback, so the launcher's search cannot reach the machine's
  // interfaces.
  const std::string ns = lab.AddNamespace("s");
  // front() is evaluated only when the assertion fails, that is when problems is not empty.
  ASSERT_TRUE(lab.problems().empty()) << lab.problems().front();

  testing::TempFolder base;
  const std::string setup_log = base / "setup.log";
  base.WriteProgram("setup", "echo started > '" + setup_log + "'");
  base.Write("medium/install.ini", "Check_OS_Version=0\r\n");
  // olma-pack must succeed before the medium is complete.
  const auto packed =
      testing::RunToEnd({std::string(OLMA_BUILD_DIR) + "/olma-pack", "create", "--product", "OLMA",
                         "--version", "5.3", base / "setup", base / "medium/Data.dat"});
  ASSERT_EQ(packed.exit_status, 0) << packed.err;
  base.WriteProgram("medium/tool.exe", "echo ran > '" + (base / "tool.log") + "'");
  base.Write("medium/FullInst.dat", "tool.exe,0\r\n");
  // The dword value of Port is not a number: this is the store's broken line.
  const std::string broken_store =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n"
      "\"IP\"=\"127.0.0.1\"\r\n"
      "\"Port\"=dword:zz\r\n";
  base.Write("machine/HKLM.reg", broken_store);
  std::filesystem::copy_file(OLMA_SETUP_BINARY, base / "medium/olma-setup");

  // The sh -c script gets "run" as $0 and the medium and machine folders as $1 and $2, each
  // quoted. exec makes the shell's exit status that of olma-setup, and the run may take up to 60
  // seconds.
  const auto run = testing::RunToEnd(
      NetnsLab::Inside(
          ns, {"sh", "-c", "cd \"$1\" && exec ./olma-setup --ui none --unattended --machine \"$2\"",
               "run", base / "medium", base / "machine"}),
      std::chrono::seconds(60));

  EXPECT_EQ(run.exit_status, 9) << run.err;
  EXPECT_NE(run.err.find("[message box] Setup\n  The product's setting Sprache could not be "
                         "written:\n  Registry store "),
            std::string::npos)
      << run.err;
  // Neither tool.exe nor setup ran, and the store is left unchanged byte for byte.
  EXPECT_FALSE(std::filesystem::exists(base / "tool.log"));
  EXPECT_FALSE(std::filesystem::exists(setup_log));
  EXPECT_EQ(base.Read("machine/HKLM.reg"), broken_store);
}

}  // namespace
}  // namespace olma
