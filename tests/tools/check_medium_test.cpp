// Runs the built olma-pack check-medium on media as release engineers lay them out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "fakes/package_bytes.h"
#include "fakes/temp_folder.h"

namespace olma {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The start of a Windows program: "MZ", the PE header's offset at 0x3c, "PE\0\0" there.
std::string WindowsProgram() {
  // The zero-filled header puts 0x40 at offset 0x3c, so the PE signature starts directly after the
  // 0x40-byte start. Two hundred filler bytes follow it.
  std::string bytes(0x40, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3c] = 0x40;
  return bytes + std::string("PE\0\0", 4) + std::string(200, 'x');
}

// A launcher whose version resource names file version 5.0.4435.
std::string LauncherWithVersion() {
  // Widens each character by appending a zero byte, so it suits ASCII text only; two zero bytes
  // end each string.
  auto utf16 = [](const std::string& text) {
    std::string wide;
    for (const char c : text) wide += {c, '\0'};
    return wide + std::string(2, '\0');
  };
  // The version bytes and the UTF-16 key FileVersion come first, then its value 5.0.4435, then a
  // further key that ends the value.
  return WindowsProgram() + std::string("\x1e\x00\x09\x00\x01\x00", 6) + utf16("FileVersion") +
         std::string(2, '\0') + utf16("5.0.4435") + utf16("InternalName");
}

// Everything a medium holds, each part as the launcher wants it.
void LayOutCompleteMedium(const TempFolder& medium) {
  // The package holds a Windows program, the product name OLMA 5 and the version 5.3, which the
  // expected ok line repeats.
  medium.Write("Data.dat", testing::PackageBytes(WindowsProgram(), "OLMA 5", "5.3"));
  // Each line of the package list names a file and gives a flag of 0 or 1. Every file it names is
  // written onto the medium below.
  medium.Write("FullInst.dat", "vcredist.exe,0\r\nDriver Setup.exe,1\r\n");
  medium.Write("vcredist.exe", WindowsProgram());
  medium.Write("Driver Setup.exe", WindowsProgram());
  for (const char* document :
       {"Bitte_Lesen.pdf", "Please_Read.pdf", "Installation_GE.pdf", "Installation_EN.pdf"}) {
    medium.Write(document, "%PDF-1.4\n");
  }
  medium.Write("install.ini", "[Setup]\r\nCheck_OS_Version=1\r\n");
  medium.Write("olma-setup.exe", LauncherWithVersion());
}

struct Check {
  // Stays at -1 when the tool does not exit normally, for example when a signal ends it.
  int status = -1;
  std::vector<std::string> lines;
};

Check CheckMediumIn(const std::string& folder) {
  const std::string out = folder + ".out";
  // OLMA_BUILD_DIR joins the literal at compile time. The paths are in single quotes because they
  // may hold blanks, and both output streams go to a file next to the medium, not inside it.
  const std::string command =
      "'" OLMA_BUILD_DIR "/olma-pack' check-medium '" + folder + "' >'" + out + "' 2>&1";
  const int raw = std::system(command.c_str());
  Check check;
  check.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(out);
  // Lines are kept without their line ends, so the prefixes compare against the text alone.
  for (std::string line; std::getline(in, line);) check.lines.push_back(line);
  fs::remove(out);
  return check;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

int Count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    // rfind at position 0 matches only at the start of a line, so a finding quoted inside a longer
    // line does not count.
    return line.rfind(prefix, 0) == 0;
  }));
}

// Each medium is the complete one with one thing changed. Its findings must be among the
// output, each at the start of a line, and it must have no other errors or warnings.
TEST(CheckMedium, FindingsOfATableOfMedia) {
  struct Medium {
    const char* name;
    std::function<void(const TempFolder&)> change;
    int status;
    std::vector<std::string> findings;
  };
  // Findings are line prefixes. For instance "ok: the medium holds " matches whatever size the
  // tool reports after it.
  const Medium media[] = {
      {"complete",
       [](const TempFolder&) {},
       0,
       {"ok: Data.dat: OLMA 5 version 5.3, header and every chunk sound",
        "ok: FullInst.dat item vcredist.exe is present",
        "ok: FullInst.dat item Driver Setup.exe is present", "ok: Bitte_Lesen.pdf is present",
        "ok: Please_Read.pdf is present", "ok: Installation_GE.pdf is present",
        "ok: Installation_EN.pdf is present",
        "ok: install.ini: Check_OS_Version = 1 (the operating system is checked)",
        "ok: olma-setup.exe: revision 4435 (file version 5.0.4435)", "ok: the medium holds "}},
      {"no package",
       [](const TempFolder& m) { fs::remove(m / "Data.dat"); },
       1,
       {"error: Data.dat is missing"}},
      {"package in other letter case",
       [](const TempFolder& m) { fs::rename(m / "Data.dat", m / "DATA.DAT"); },
       0,
       {"warning: Data.dat is named DATA.DAT on the medium", "ok: Data.dat: OLMA 5 version 5.3"}},
      {"damaged chunk",
       [](const TempFolder& m) {
         std::string bytes = m.Read("Data.dat");
         // Flips the lowest bit of one byte inside the package, which must make it invalid.
         bytes[85 + 20] = static_cast<char>(bytes[85 + 20] ^ 1);
         m.Write("Data.dat", bytes);
       },
       1,
       {"error: Data.dat is not valid: "}},
      {"header announcing another length",
       [](const TempFolder& m) { m.Write("Data.dat", m.Read("Data.dat") + "x"); },
       1,
       {"error: Data.dat is not valid: "}},
      {"Linux program in the package",
       [](const TempFolder& m) {
         m.Write("Data.dat", testing::PackageBytes("#!/bin/sh\necho setup\n", "OLMA 5", "5.3"));
       },
       0,
       {"warning: the program in Data.dat is not a Windows program (no MZ/PE header)"}},
      {"package list with a missing program, another case and wrong flags",
       [](const TempFolder& m) {
         // Uses LF line ends, a flag that is neither 0 nor 1, a name in other letter case, and a
         // last line with no comma, whose flag counts as empty.
         m.Write("FullInst.dat", "vcredist.exe,1\nmissing.exe,0\nDRIVER SETUP.EXE,yes\nlast.exe");
         m.Write("last.exe", "x");
       },
       1,
       {"ok: FullInst.dat item vcredist.exe is present",
        "error: FullInst.dat item missing.exe is missing",
        "warning: FullInst.dat item DRIVER SETUP.EXE is named Driver Setup.exe on the medium",
        "error: FullInst.dat item DRIVER SETUP.EXE: its flag is \"yes\", not 0 or 1",
        "error: FullInst.dat item last.exe: its flag is \"\", not 0 or 1",
        "ok: FullInst.dat item last.exe is present"}},
      {"no package list",
       [](const TempFolder& m) { fs::remove(m / "FullInst.dat"); },
       0,
       {"ok: no FullInst.dat"}},
      {"read-me and guide missing",
       [](const TempFolder& m) {
         fs::remove(m / "Please_Read.pdf");
         fs::remove(m / "Installation_GE.pdf");
         fs::rename(m / "Bitte_Lesen.pdf", m / "bitte_lesen.pdf");
       },
       1,
       {"error: Please_Read.pdf is missing", "warning: Installation_GE.pdf is missing",
        "warning: Bitte_Lesen.pdf is named bitte_lesen.pdf on the medium"}},
      {"operating-system check off",
       [](const TempFolder& m) { m.Write("install.ini", "Check_OS_Version = 0\r\n"); },
       0,
       {"ok: install.ini: Check_OS_Version = 0 (the operating system is not checked)"}},
      {"only the last character counts",
       [](const TempFolder& m) { m.Write("install.ini", "Check_OS_Version=10\n"); },
       0,
       {"ok: install.ini: Check_OS_Version = 0"}},
      {"no install.ini",
       [](const TempFolder& m) { fs::remove(m / "install.ini"); },
       0,
       {"ok: no install.ini: Check_OS_Version = 1"}},
      {"no launcher",
       [](const TempFolder& m) { fs::remove(m / "olma-setup.exe"); },
       1,
       {"error: olma-setup.exe is missing"}},
      {"the Linux launcher",
       [](const TempFolder& m) {
         fs::remove(m / "olma-setup.exe");
         // The literal is split in two because a hex escape goes on through every hex digit, and
         // \x7fE would take in the E.
         m.Write("olma-setup",
                 "\x7f"
                 "ELF");
       },
       0,
       {"warning: olma-setup.exe is missing; the medium holds the Linux launcher olma-setup"}},
      {"launcher without version resource",
       [](const TempFolder& m) { m.Write("olma-setup.exe", WindowsProgram()); },
       0,
       {"warning: olma-setup.exe carries no version resource"}},
      {"larger than a DVD",
       [](const TempFolder& m) {
         m.Write("Extras/video.bin", "");
         // The file is grown without writing any bytes, to about 4.7 billion bytes; the finding
         // matches only the start of the size line.
         fs::resize_file(m / "Extras/video.bin", 4'700'000'000);
       },
       0,
       {"warning: the medium holds 47000"}},
  };
  for (const Medium& medium : media) {
    // Each medium gets a fresh complete layout, so no change carries over to the next medium.
    TempFolder folder;
    LayOutCompleteMedium(folder);
    medium.change(folder);
    const Check check = CheckMediumIn(folder.path());
    const std::string output = Joined(check.lines);
    EXPECT_EQ(check.status, medium.status) << medium.name << "\n" << output;
    for (const std::string& finding : medium.findings) {
      // Every finding must appear exactly once, not merely at least once.
      EXPECT_EQ(Count(check.lines, finding), 1) << medium.name << ": " << finding << "\n" << output;
    }
    // Errors and warnings must be exactly those listed, so an extra one fails the medium. The
    // complete medium lists none, so it must produce none.
    for (const std::string severity : {"error: ", "warning: "}) {
      EXPECT_EQ(Count(check.lines, severity), Count(medium.findings, severity))
          << medium.name << "\n"
          << output;
    }
  }
}

TEST(CheckMedium, AFolderThatIsNotThereIsAnError) {
  TempFolder folder;
  const Check check = CheckMediumIn(folder / "no such medium");
  EXPECT_EQ(check.status, 1);
  // A missing folder yields its single error line and nothing else.
  ASSERT_EQ(check.lines.size(), 1u);
  EXPECT_EQ(check.lines[0], "error: " + folder / "no such medium" + " is not a folder");
}

}  // namespace
}  // namespace olma
