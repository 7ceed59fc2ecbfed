// Runs the built launcher from a medium as a person's installation would.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "fakes/run_program.h"
#include "fakes/temp_folder.h"
#include "handoff/expected_product_values.h"
#include "net/host_sim_process.h"
#include "platform/posix/reg_file_format.h"

namespace olma {
namespace {

namespace fs = std::filesystem;
using testing::RunIn;
using testing::TempFolder;

const std::string kUninstall =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The values of every key of a registry file, by key path below the hive.
std::map<std::string, std::map<std::string, RegValue>> ReadStore(const std::string& content) {
  std::map<std::string, std::map<std::string, RegValue>> keys;
  const auto parsed = ParseRegFile(content);
  if (!std::holds_alternative<RegDocument>(parsed)) {
    ADD_FAILURE() << std::get<RegParseError>(parsed).reason << "\n" << content;
    return keys;
  }
  for (const RegSection& section : std::get<RegDocument>(parsed).sections) {
    auto& values = keys[section.path];
    for (const RegEntry& entry : section.entries) {
      if (entry.is_value) values[entry.value.name] = entry.value;
    }
  }
  return keys;
}

class HandoffScenario : public ::testing::Test {
 protected:
  HandoffScenario()
      : medium(base / "OLMA Medium"),
        machine(base / "machine"),
        records(base / "records"),
        user_temp(base / "user temp") {
    for (const auto& folder : {medium, machine, records, user_temp}) fs::create_directories(folder);
    fs::copy_file(OLMA_SETUP_BINARY, medium + "/olma-setup");
  }

  // A program that appends its name and arguments to records/name.
  void WriteRecordingProgram(const std::string& path, const std::string& log) {
    base.WriteProgram(path, "echo \"$(basename \"$0\")\" \"$@\" >> '" + records + "/" + log + "'");
  }

  TempFolder base;
  std::string medium;
  std::string machine;
  std::string records;
  std::string user_temp;
};

TEST_F(HandoffScenario, UnattendedInstallFromAMediumWithABlankInItsName) {
  // The setup program notes its path and arguments.
  base.WriteProgram("setup", "printf '%s\\n' \"$0\" \"$@\" > '" + records + "/setup'");
  const auto packed =
      RunIn(base.path(), std::string("'") + OLMA_BUILD_DIR +
                             "/olma-pack' create --product OLMA --version '5.3 Rev 4435' "
                             "setup 'OLMA Medium/Data.dat'");
  ASSERT_EQ(packed.status, 0) << packed.err;
  WriteRecordingProgram("OLMA Medium/first.exe", "packages");
  WriteRecordingProgram("OLMA Medium/second tool.exe", "packages");
  base.Write("OLMA Medium/FullInst.dat", "first.exe,1\r\nmissing.exe,1\r\nsecond tool.exe,0\r\n");
  base.Write("OLMA Medium/install.ini", "[Setup]\r\nCheck_OS_Version=0\r\n");
  base.Write("OLMA Medium/Please_Read.pdf", "%PDF-1.4\n");
  // Opens documents in place of the desktop's opener: notes the batch line and the document.
  base.WriteProgram("bin/xdg-open", "cat \"$TMPDIR\"/olma-setup.*/st.bat > '" + records +
                                        "/st.bat'\nprintf '%s\\n' \"$@\" > '" + records +
                                        "/opened'");

  for (const std::string folder : {"Old Rev", "Current", "Foreign"}) {
    base.Write(folder + "/unins.exe", "x");
    base.Write(folder + "/unins.ini", "x");
  }
  const auto entry = [&](const std::string& name, const std::string& folder) {
    return "[" + kUninstall + name + "]\r\n\"UninstallString\"=\"" + base / folder +
           "/unins.exe\"\r\n\r\n";
  };
  // A W5100 host on loopback: the host check passes without a box.
  const testing::HostSimProcess host({"--status", "0x400"});
  ASSERT_NE(host.port(), 0);
  base.Write("machine/HKLM.reg",
             "Windows Registry Editor Version 5.00\r\n\r\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n"
             "\"IP\"=\"127.0.0.1\"\r\n\"Port\"=\"" +
                 std::to_string(host.port()) +
                 "\"\r\n\"Timeout_DSP_Std\"=\"old\"\r\n\"Poll_Aud\"=dword:00000009\r\n"
                 "\r\n" +
                 entry("OLMA 5.2 Rev 4102", "Old Rev") + entry("OLMA 5.3 Rev 4435", "Current") +
                 entry("Foreign Tool 5.2", "Foreign"));

  const auto run = RunIn(medium, "TMPDIR='" + user_temp + "' PATH='" + base.path() +
                                     "/bin':\"$PATH\" ./olma-setup --ui none --unattended "
                                     "--lang EN --machine '" +
                                     machine + "' --log '" + records + "/trace'");
  ASSERT_EQ(run.status, 0) << run.err;

  EXPECT_EQ(base.Read("records/packages"), "first.exe /l=English\nsecond tool.exe\n");
  const auto setup = Lines(base.Read("records/setup"));
  ASSERT_EQ(setup.size(), 2u) << run.err;
  const std::string setup_path = setup[0];
  const std::string work_folder = setup_path.substr(0, setup_path.rfind('/'));
  EXPECT_EQ(work_folder.rfind(user_temp + "/olma-setup.", 0), 0u) << setup_path;
  EXPECT_EQ(setup_path, work_folder + "/install.exe");
  EXPECT_EQ(setup[1], "/l=English");
  EXPECT_FALSE(fs::exists(setup_path));
  EXPECT_FALSE(fs::exists(work_folder));

  const auto keys = ReadStore(base.Read("machine/HKLM.reg"));
  const auto& product = keys.at("SOFTWARE\\Morvelia\\OLMA\\System");
  EXPECT_EQ(product.at("Sprache").kind, RegKind::kText);
  EXPECT_EQ(product.at("Sprache").text, "EN");
  EXPECT_EQ(product.at("IP").text, "127.0.0.1");
  for (const auto& [name_view, number] : testing::kExpectedProductNumbers) {
    const std::string name(name_view);
    ASSERT_TRUE(product.contains(name)) << name;
    EXPECT_EQ(product.at(name).kind, RegKind::kNumber) << name;
    EXPECT_EQ(product.at(name).number, number) << name;
  }

  const std::string uninstall = kUninstall.substr(kUninstall.find('\\') + 1);
  EXPECT_FALSE(keys.contains(uninstall + "OLMA 5.2 Rev 4102"));
  EXPECT_TRUE(keys.contains(uninstall + "OLMA 5.3 Rev 4435"));
  EXPECT_TRUE(keys.contains(uninstall + "Foreign Tool 5.2"));
  for (const std::string file : {"unins.exe", "unins.ini"}) {
    EXPECT_FALSE(fs::exists(base / "Old Rev/" + file));
    EXPECT_TRUE(fs::exists(base / "Current/" + file));
    EXPECT_TRUE(fs::exists(base / "Foreign/" + file));
  }

  EXPECT_EQ(base.Read("records/st.bat"), "\"" + medium + "/Please_Read.pdf\"\n");
  EXPECT_EQ(base.Read("records/opened"), medium + "/Please_Read.pdf\n");

  // The log's lines without the time each begins with.
  auto trace = Lines(base.Read("records/trace"));
  for (std::string& line : trace) line.erase(0, line.find(' ') + 1);
  for (const std::string& line : std::vector<std::string>{
           "Package: missing.exe, 1",
           "Start==> \"" + medium + "/first.exe\" /l=English Return==>OK |  Finished ==> 0",
           "Start==> \"" + medium + "/second tool.exe\" Return==>OK |  Finished ==> 0",
           "Copy and start:" + setup_path,
           "Start==> \"" + setup_path + "\" /l=English Return==>OK |  Finished ==> 0",
           "Installed software:",
           "Start==> \"" + work_folder + "/st.bat\" Return==>OK |  Finished ==> 0",
       }) {
    EXPECT_TRUE(HasLine(trace, line)) << line << "\n" << run.err;
  }
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                          [](const std::string& line) { return line.starts_with("Start==> "); }),
            4);
  EXPECT_EQ(run.err.find("[message box]"), std::string::npos) << run.err;
}

// A package damaged where the check that opens every pass cannot see it: the hand-off finds
// the damage while unpacking, starts nothing and ends with status 6.
TEST_F(HandoffScenario, ADamagedPackageStartsNoProgram) {
  // A setup program padded to three full chunks and a short one.
  base.WriteProgram("setup",
                    "echo started >> '" + records + "/setup'\n" + std::string(3 * 996, '#'));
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
         b.resize(85 + 3 * 1024);
         patch_length(b, 3 * 1024);
       }},
      {"chunks 1 and 2 swapped",
       [](std::string& b) {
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
    base.Write("machine/HKLM.reg",
               "Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n"
               "\"IP\"=\"127.0.0.1\"\r\n\"Port\"=\"" +
                   std::to_string(host.port()) + "\"\r\n");
    fs::remove(records + "/setup");
    const auto run = RunIn(medium, "TMPDIR='" + user_temp + "' PATH='" + base.path() +
                                       "/bin':\"$PATH\" ./olma-setup --ui none --unattended "
                                       "--lang EN --machine '" +
                                       machine + "'");
    EXPECT_EQ(run.status, sound ? 0 : 6) << c.what << "\n" << run.err;
    EXPECT_EQ(base.Read("records/setup"), sound ? "started\n" : "") << c.what;
    if (!sound) {
      EXPECT_NE(run.err.find("Could not start: "), std::string::npos) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(user_temp)) << c.what;
  }
}

}  // namespace
}  // namespace olma
