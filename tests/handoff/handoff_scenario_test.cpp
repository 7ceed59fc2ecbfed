// Runs the built launcher from a medium as a person's installation would; the hand-offs of
// the scenario table (tests/scenarios) beside these.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fakes/run_program.h"
#include "fakes/temp_folder.h"
#include "net/host_sim_process.h"

namespace olma {
namespace {

namespace fs = std::filesystem;
using testing::RunIn;
using testing::TempFolder;

// Builds a fresh tree under a temporary folder for each test: a medium holding a copy of the built
// launcher, a machine folder for registry files, a records folder where stub programs log, and a
// separate temp folder the launcher is given.
class HandoffScenario : public ::testing::Test {
 protected:
  // Members are initialized in declaration order, so base exists before the other paths are formed
  // from it.
  HandoffScenario()
      : medium(base / "OLMA Medium"),
        machine(base / "machine"),
        records(base / "records"),
        user_temp(base / "user temp") {
    for (const auto& folder : {medium, machine, records, user_temp}) fs::create_directories(folder);
    fs::copy_file(OLMA_SETUP_BINARY, medium + "/olma-setup");
  }

  TempFolder base;
  std::string medium;
  std::string machine;
  std::string records;
  std::string user_temp;
};

// A package damaged where the check that opens every pass cannot see it: the hand-off finds
// the damage while unpacking, starts nothing and ends with status 6.
TEST_F(HandoffScenario, ADamagedPackageStartsNoProgram) {
  // A setup program padded to three full chunks and a short one.
  base.WriteProgram("setup",
                    "echo started >> '" + records + "/setup'\n" + std::string(3 * 996, '#'));
  // Packs the stub setup program with the built packer. The resulting file is the undamaged
  // package each case starts from.
  const auto packed = RunIn(base.path(), std::string("'") + OLMA_BUILD_DIR +
                                             "/olma-pack' create --product OLMA --version 5.3 "
                                             "setup packed.dat");
  ASSERT_EQ(packed.status, 0) << packed.err;
  const std::string good = base.Read("packed.dat");
  ASSERT_GT(good.size(), 85u + 3 * 1024);
  base.Write("OLMA Medium/install.ini", "[Setup]\r\nCheck_OS_Version=0\r\n");
  base.WriteProgram("bin/xdg-open", "true");
  const testing::HostSimProcess host({"--status", "0x400"});
  ASSERT_NE(host.port(), 0);

  // Writes length as four little-endian bytes at offsets 81 to 84; for example, 3072 writes 00 0C
  // 00 00.
  auto patch_length = [](std::string& bytes, std::uint32_t length) {
    for (int i = 0; i < 4; ++i) bytes[81 + i] = static_cast<char>(length >> (8 * i));
  };
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"sound", [](std::string&) {}},
      {"another product text", [](std::string& b) { b.replace(10, 4, "OLMB"); }},
      {"a reserved byte set", [](std::string& b) { b[80] = 1; }},
      {"last chunk dropped, length patched",
       [&](std::string& b) {
         // These offsets treat the first 85 bytes as a header followed by 1024-byte chunks; this
         // cut keeps exactly three chunks.
         b.resize(85 + 3 * 1024);
         patch_length(b, 3 * 1024);
       }},
      {"chunks 1 and 2 swapped",
       [](std::string& b) {
         // A copy of the second chunk is kept, because the first replace overwrites it.
         const std::string second = b.substr(85 + 1024, 1024);
         b.replace(85 + 1024, 1024, b.substr(85 + 2048, 1024));
         b.replace(85 + 2048, 1024, second);
       }},
  };
  for (const auto& c : cases) {
    const bool sound = std::string_view(c.what) == "sound";
    std::string bytes = good;
    c.damage(bytes);
    base.Write("OLMA Medium/Data.dat", bytes);
    // The registry file is written afresh for each run and points the launcher at the simulated
    // host's port.
    base.Write("machine/HKLM.reg",
               "Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n"
               "\"IP\"=\"127.0.0.1\"\r\n\"Port\"=\"" +
                   std::to_string(host.port()) + "\"\r\n");
    // The previous case's record is removed, so a start can only come from this run.
    fs::remove(records + "/setup");
    const auto run = RunIn(medium, "TMPDIR='" + user_temp + "' PATH='" + base.path() +
                                       "/bin':\"$PATH\" ./olma-setup --ui none --unattended "
                                       "--lang EN --machine '" +
                                       machine + "'");
    // Only the undamaged package starts the setup and exits with 0; every damaged one must exit
    // with 6 without starting it.
    EXPECT_EQ(run.status, sound ? 0 : 6) << c.what << "\n" << run.err;
    EXPECT_EQ(base.Read("records/setup"), sound ? "started\n" : "") << c.what;
    if (!sound) {
      EXPECT_NE(run.err.find("Could not start: "), std::string::npos) << c.what;
    }
    // Every case, sound or damaged, must leave the launcher's temp folder empty.
    EXPECT_TRUE(fs::is_empty(user_temp)) << c.what;
  }
}

}  // namespace
}  // namespace olma
