/*
 * Checks InitSettings and ReadInstallIni. InitSettings fills the launcher's settings from the
 * product registry key, makes the product data folder and loads the forms. ReadInstallIni sets the
 * OS check flag from install.ini on the medium. Each test builds a TestLauncher with its own
 * registry, medium and machine folder, and writes values into them. It runs InitSettings before
 * ReadInstallIni, then inspects the settings, forms and trace.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/settings.h"
#include "core/text.h"
#include "fakes/test_launcher.h"
#include "platform/files.h"

namespace olma {
namespace {

using testing::TestLauncher;

// A path written with '/' in the system's own separators.
std::string Native(std::string path) {
  // kPathSeparator is the running system's separator, so expected paths match on any platform.
  std::replace(path.begin(), path.end(), '/', kPathSeparator);
  return path;
}

TEST(InitSettings, DefaultsWithoutAnyRegistryKey) {
  TestLauncher t;
  // With the product key removed, every setting falls back to a default: port 1909, language GE,
  // timeout 500 ms and trace level 10. An empty program path becomes a lone separator.
  t.registry.DeleteKey(kProductKey);
  InitSettings(t.launcher);
  const Settings& s = t.launcher.settings;
  EXPECT_EQ(s.prog_path, Native("/"));
  EXPECT_EQ(s.ip, "");
  EXPECT_EQ(s.port, 1909);
  EXPECT_EQ(s.language, "GE");
  EXPECT_EQ(s.check_os_version, 1);
  EXPECT_FALSE(s.os_verdict);
  EXPECT_EQ(s.answer_timeout_ms, 500);
  EXPECT_EQ(s.trace_level, 10);
  EXPECT_EQ(s.descriptor_file_name, "Data.dat");
  // akt_path is the medium folder with a trailing separator.
  EXPECT_EQ(s.akt_path, t.medium / "");
  // frm1 and frm2 are loaded with frm1 kept hidden, and frm5 is not loaded at all.
  EXPECT_TRUE(t.launcher.forms.frm1.loaded);
  EXPECT_TRUE(t.launcher.forms.frm2.loaded);
  EXPECT_FALSE(t.launcher.forms.frm1.visible);
  EXPECT_FALSE(t.launcher.forms.frm5.loaded);
}

TEST(InitSettings, ProductDataFolderIsMadeUnderProgramData) {
  TestLauncher t;
  InitSettings(t.launcher);
  // The stored path ends in a separator, and the directory exists on disk once InitSettings
  // returns.
  EXPECT_EQ(t.launcher.settings.product_data_folder,
            t.machine / Native("ProgramData/Morvelia/OLMA/"));
  EXPECT_TRUE(std::filesystem::is_directory(t.machine / "ProgramData/Morvelia/OLMA"));
}

TEST(InitSettings, ProgPathGetsOneTrailingSeparator) {
  struct Case {
    std::string stored;
    std::string expected;
  } cases[] = {
      {"/opt/olma", "/opt/olma/"},
      {"/opt/olma/", "/opt/olma/"},
      {"  /opt/olma  ", "/opt/olma/"},
      {std::string("/opt/olma\0junk", 14), "/opt/olma/"},
      {"", "/"},
  };
  // The stored text is cut at its first NUL, trimmed and given one trailing separator:
  // '/opt/olma\0junk' becomes '/opt/olma/' and '' becomes '/'.
  for (const auto& c : cases) {
    TestLauncher t;
    t.registry.WriteText(kProductKey, "Prog_Path", Native(c.stored));
    InitSettings(t.launcher);
    EXPECT_EQ(t.launcher.settings.prog_path, Native(c.expected)) << c.stored;
  }
}

TEST(InitSettings, PortTextBecomesANumber) {
  struct Case {
    std::string stored;
    std::uint16_t port;
  } cases[] = {
      {"1909", 1909}, {" 2000 ", 2000}, {"20 00", 2000}, {"65535", 65535}, {"abc", 0},
      {"", 0},        {"65536", 0},     {"-1", 0},       {"19x", 0},
  };
  // Blanks anywhere are dropped before parsing, so '20 00' gives 2000. A value past 65535, a
  // negative one, one that is not all digits, or an empty one gives 0, whereas the missing key in
  // the defaults test gives 1909.
  for (const auto& c : cases) {
    TestLauncher t;
    t.registry.WriteText(kProductKey, "Port", c.stored);
    InitSettings(t.launcher);
    EXPECT_EQ(t.launcher.settings.port, c.port) << "'" << c.stored << "'";
  }
}

TEST(InitSettings, KeyAndValueNamesIgnoreLetterCase) {
  TestLauncher t;
  // The key path and the value names are written in other letter cases and still find their
  // values.
  t.registry.WriteText("software\\MORVELIA\\olma\\system", "ip", "10.1.2.3");
  t.registry.WriteText(kProductKey, "SPRACHE", "EN");
  InitSettings(t.launcher);
  EXPECT_EQ(t.launcher.settings.ip, "10.1.2.3");
  EXPECT_EQ(t.launcher.settings.language, "EN");
  // Language EN puts the language box on its second entry, index 1.
  EXPECT_EQ(t.launcher.forms.frm1.cb1.list_index, 1);
}

struct IniCase {
  const char* name;
  std::string content;  // empty: no install.ini at all
  int expected;
};

TEST(ReadInstallIni, CheckOsVersionComesFromTheLastCharacterOfTheLastMatchingLine) {
  // The value comes from the last character of the last line that holds 'Check_OS_Version' in
  // exactly that case, anywhere in the line. A digit gives its value, e.g. 7 gives 7, while a
  // blank gives 0. A trailing CR is not counted, so 'Check_OS_Version=10' gives 0. A missing file
  // or line leaves 1.
  const IniCase cases[] = {
      {"no file", "", 1},
      {"no matching line", "[Setup]\r\nOther=0\r\n", 1},
      {"ends in 0", "Check_OS_Version=0\n", 0},
      {"CRLF ends in 0", "Check_OS_Version=0\r\n", 0},
      {"ends in 1", "Check_OS_Version=1", 1},
      {"ends in 10", "Check_OS_Version=10\r\n", 0},
      {"ends in a blank", "Check_OS_Version=1 \r\n", 0},
      {"anything between", "; Check_OS_Version is off 0\n", 0},
      {"later line wins", "Check_OS_Version=0\nCheck_OS_Version=1\n", 1},
      {"exact case only", "check_os_version=0\n", 1},
      {"ends in 7", "Check_OS_Version=7\n", 7},
  };
  for (const auto& c : cases) {
    TestLauncher t;
    if (!c.content.empty()) t.medium.Write("install.ini", c.content);
    InitSettings(t.launcher);
    ReadInstallIni(t.launcher);
    EXPECT_EQ(t.launcher.settings.check_os_version, c.expected) << c.name;
    // NumberText puts a blank before a non-negative number, so the traced line reads
    // 'Check_OS_Version = 0'.
    EXPECT_TRUE(t.Traced("Check_OS_Version =" + NumberText(c.expected))) << c.name;
  }
}

TEST(ReadInstallIni, TracesTheFileAndWhetherItWasFound) {
  TestLauncher t;
  InitSettings(t.launcher);
  ReadInstallIni(t.launcher);
  // The traced path names Install.ini although the test writes install.ini.
  EXPECT_TRUE(t.Traced("AktPath=" + t.medium / "Install.ini"));
  EXPECT_TRUE(t.Traced("install ini nicht gefunden"));

  t.medium.Write("install.ini", "Check_OS_Version=0\r\n");
  ReadInstallIni(t.launcher);
  EXPECT_TRUE(t.Traced("install ini gefunden"));
  EXPECT_EQ(t.launcher.settings.check_os_version, 0);

  // Deleting the file switches the check on again in the next pass.
  std::filesystem::remove(t.medium / "install.ini");
  // Without the file the value goes back to 1, so each pass starts from 1 instead of keeping what
  // the previous file set.
  ReadInstallIni(t.launcher);
  EXPECT_EQ(t.launcher.settings.check_os_version, 1);
}

}  // namespace
}  // namespace olma
