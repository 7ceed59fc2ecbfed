/*
 * Checks QuerySystemInfo, which asks the system query service about the operating system, the
 * computer and the processors, then traces what it gets. It also stores a Windows version code
 * under Win_Version, picks the interface language and decides whether installation may start. The
 * fixture runs InitSettings first, so the forms QuerySystemInfo updates are already loaded. Most
 * cases build a fresh TestLauncher, so registry values and trace lines cannot pass from one case
 * to another. Answers are fed through the fake service's class tables. A failing connection, class
 * or property ends the questions, and the verdict still judges what was gathered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/pass_steps.h"
#include "core/settings.h"
#include "fakes/test_launcher.h"

namespace olma {
namespace {

using testing::TestLauncher;

// A launcher with its forms loaded, as QuerySystemInfo meets it in a pass.
struct SystemInfoTest : ::testing::Test {
  // InitSettings loads the forms and settings that QuerySystemInfo reads and changes.
  SystemInfoTest() { InitSettings(t.launcher); }

  std::optional<std::uint32_t> WinVersion() {
    // nullopt when no run has written a version code.
    return t.registry.ReadNumber(kProductKey, "Win_Version");
  }
  void SetOs(const std::string& caption, const std::string& architecture, const std::string& lcid) {
    // Overwrites the caption, architecture and language identifier in the fake's operating system
    // entry.
    auto& os = t.system_query.OperatingSystem();
    os["Caption"] = caption;
    os["OSArchitecture"] = architecture;
    os["OSLanguage"] = lcid;
  }

  TestLauncher t;
};

struct OsCase {
  std::string caption;
  std::string architecture;
  std::optional<std::uint32_t> win_version;  // nullopt: not written
  bool accepted;
};

// Windows 10 passes unless the architecture is exactly '32-Bit'. Windows 7 passes only as
// Professional, Ultimate or Enterprise, and not as 32-Bit. Windows 8.1 passes as Pro or
// Enterprise. Every other caption is refused, and the caption test respects letter case.
TEST_F(SystemInfoTest, JudgesTheOperatingSystemByCaptionAndArchitecture) {
  // Captions the tests do not recognise leave Win_Version unwritten, while a Windows 11 caption
  // writes 0.
  const OsCase cases[] = {
      {"Microsoft Windows 10 Home", "64-Bit", 10, true},
      {"Microsoft Windows 10 Pro", "32-Bit", 10, false},
      {"Microsoft Windows 10 Pro", "32-bit", 10, true},  // the architecture test respects case
      {"Microsoft Windows 10 Pro", "", 10, true},
      {"Microsoft Windows 7 Home Premium", "64-Bit", 7, false},
      {"Microsoft Windows 7 Professional", "64-Bit", 7, true},
      {"Microsoft Windows 7 Professional", "32-Bit", 7, false},
      {"Microsoft Windows 7 Ultimate", "64-Bit", 7, true},
      {"Microsoft Windows 7 Enterprise", "64-Bit", 7, true},
      {"Microsoft Windows 7 Starter ", "64-Bit", 7, false},
      // A later test overrides an earlier one.
      {"Microsoft Windows 7 Ultimate Home", "64-Bit", 7, false},
      {"Microsoft Windows 7 Professional 10", "64-Bit", 10, true},
      {"Microsoft Windows 8.1 Pro", "64-Bit", 8, true},
      {"Microsoft Windows 8.1 Enterprise", "64-Bit", 8, true},
      {"Microsoft Windows 8.1", "64-Bit", 8, false},
      {"Microsoft Windows XP Professional", "32-Bit", 6, false},
      {"Microsoft Windows Vista Business", "64-Bit", 6, false},
      {"Microsoft Windows 2000 Professional", "32-Bit", 5, false},
      {"Microsoft Windows 11 Pro", "64-Bit", 0, false},
      {"Debian GNU/Linux 12 (bookworm)", "64-Bit", std::nullopt, false},
      {"microsoft windows 10 pro", "64-Bit", std::nullopt, false},  // as written, with capitals
      {"", "64-Bit", std::nullopt, false},
  };
  for (const OsCase& c : cases) {
    SCOPED_TRACE(c.caption + " / " + c.architecture);
    // A fresh launcher per case, so a registry value or trace line from an earlier case cannot
    // pass for this one's.
    TestLauncher fresh;
    InitSettings(fresh.launcher);
    auto& os = fresh.system_query.OperatingSystem();
    os["Caption"] = c.caption;
    os["OSArchitecture"] = c.architecture;
    QuerySystemInfo(fresh.launcher);

    EXPECT_EQ(fresh.registry.ReadNumber(kProductKey, "Win_Version"), c.win_version);
    // os_code mirrors the written version code, and is 0 when none was written.
    EXPECT_EQ(fresh.launcher.settings.os_code, c.win_version.value_or(0));
    EXPECT_EQ(fresh.launcher.settings.os_verdict, c.accepted);
    EXPECT_TRUE(fresh.Traced(c.accepted ? "Installation can start" : "Not the right OS system!"));
    // The trace window appears only when the system is refused.
    EXPECT_EQ(fresh.toolkit.TraceWindowShown(), !c.accepted);
    // The check line shows the caption and architecture exactly as the service gave them, with an
    // empty slot between.
    EXPECT_TRUE(fresh.Traced("Check for :" + c.caption + " |  | Tx_OSArch$:" + c.architecture));
  }
}

TEST_F(SystemInfoTest, EachRunStartsFromNothing) {
  // A 32-Bit Windows 10 is refused but still writes Win_Version 10.
  SetOs("Microsoft Windows 10 Pro", "32-Bit", "1031");
  QuerySystemInfo(t.launcher);
  EXPECT_FALSE(t.launcher.settings.os_verdict);

  // The next pass's answers alone decide: no caption or architecture carries over.
  auto& os = t.system_query.OperatingSystem();
  os.erase("OSArchitecture");
  // A caption of blanks is traced as empty and matches no test.
  os["Caption"] = "   ";
  QuerySystemInfo(t.launcher);
  EXPECT_FALSE(t.launcher.settings.os_verdict);
  EXPECT_EQ(t.launcher.settings.os_code, 0);
  // The verdict is the last line traced.
  EXPECT_EQ(t.trace().back(), "Not the right OS system!");
  EXPECT_TRUE(t.Traced("Check for : |  | Tx_OSArch$:"));
  EXPECT_EQ(WinVersion(), 10u);  // from the first run, left alone

  // Once the answers fit, the verdict turns back to accepted on the same launcher.
  SetOs("Microsoft Windows 10 Pro", "64-Bit", "1031");
  QuerySystemInfo(t.launcher);
  EXPECT_TRUE(t.launcher.settings.os_verdict);
}

TEST_F(SystemInfoTest, TracesTheSystemAsTheServiceDescribesIt) {
  // Only some properties are supplied, and every property left out must trace with an empty value.
  t.system_query.classes["Win32_OperatingSystem"] = {{{"Caption", "Microsoft Windows 10 Pro"},
                                                      {"CSName", "MESSPC"},
                                                      {"Version", "10.0.19045"},
                                                      {"BuildNumber", "19045"},
                                                      {"OSArchitecture", "64-Bit"},
                                                      {"OSType", "18"},
                                                      {"ServicePackMajorVersion", "0"},
                                                      {"ServicePackMinorVersion", "0"},
                                                      {"RegisteredUser", "Labor"},
                                                      {"OSLanguage", "1031"}}};
  t.system_query.classes["Win32_ComputerSystem"] = {
      {{"NumberOfProcessors", "1"}, {"NumberOfLogicalProcessors", "8"}, {"PCSystemType", "2"}}};
  t.system_query.classes["Win32_Processor"] = {
      {{"Manufacturer", "GenuineIntel"}, {"Name", "Core i7"}, {"MaxClockSpeed", "1992"}}};
  QuerySystemInfo(t.launcher);

  // ServicePackMajorVersion is traced as major and minor joined by a dot, and OSType appears
  // twice. 'Selected language = GE' follows from OSLanguage 1031.
  const std::vector<std::string> expected = {
      "Computer Name: MESSPC",
      "Operating System",
      "  Caption: Microsoft Windows 10 Pro",
      "  Version: 10.0.19045",
      "  BuildNumber: 19045",
      "  BuildType: ",
      "  OSProductSuite: ",
      "  OSArchitecture: 64-Bit",
      "  OSType: 18",
      "  ServicePackMajorVersion: 0.0",
      "  Registered User = Labor",
      "  OSType = 18",
      "  OSProductSuite = ",
      "  OSLanguage = 1031",
      "  Selected language = GE",
      "Processors",
      "  NumberOfProcessors: 1",
      "  NumberOfLogicalProcessors: 8",
      "  PCSystemType: 2",
      "  Manufacturer: GenuineIntel",
      "  Name: Core i7",
      "  Description: ",
      "  ProcessorID: ",
      "  Architecture: ",
      "  AddressWidth: ",
      "  NumberOfCores: ",
      "  DataWidth: ",
      "  Family: ",
      "  MaximumClockSpeed: 1992",
      "Check for :Microsoft Windows 10 Pro |  | Tx_OSArch$:64-Bit",
      "Installation can start",
  };
  const auto& trace = t.trace();
  // Earlier trace lines are skipped. From the computer name to the end the trace must match
  // exactly, which puts the verdict last.
  const auto first = std::find(trace.begin(), trace.end(), expected.front());
  ASSERT_NE(first, trace.end());
  EXPECT_EQ(std::vector<std::string>(first, trace.end()), expected);
  // The service is reached through exactly one connection, made with this moniker.
  EXPECT_EQ(
      t.system_query.monikers,
      std::vector<std::string>{"winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2"});
}

struct LanguageCase {
  std::string os_language;
  std::optional<std::string> stored;  // Sprache in the registry
  std::string traced;                 // "  Selected language = ..."
  std::string language;               // the code afterwards
  int list_index;
};

TEST_F(SystemInfoTest, ChoosesTheLanguageFromTheSystemUnlessOneIsStored) {
  // With no stored Sprache, identifiers 1031, 2055, 3079, 4103 and 5127 choose GE, and any other
  // identifier, 0 and empty included, chooses EN. A stored GE or EN wins over the system, and an
  // empty stored value is ignored.
  const LanguageCase cases[] = {
      {"1031", std::nullopt, "GE", "GE", 0},
      {"2055", std::nullopt, "GE", "GE", 0},
      {"3079", std::nullopt, "GE", "GE", 0},
      {"4103", std::nullopt, "GE", "GE", 0},
      {"5127", std::nullopt, "GE", "GE", 0},
      {"1033", std::nullopt, "EN", "EN", 1},
      {"0", std::nullopt, "EN", "EN", 1},
      {"1044", std::nullopt, "EN", "EN", 1},
      {"1036", std::nullopt, "EN", "EN", 1},
      {"6151", std::nullopt, "EN", "EN", 1},
      {"", std::nullopt, "EN", "EN", 1},
      {"1031", "EN", "EN", "EN", 1},
      {"1033", "GE", "GE", "GE", 0},
      {"1031", "", "GE", "GE", 0},
      // Neither code: traced as it is, the box keeps its English, which then wins.
      {"1033", "FR", "FR", "EN", 1},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE("OSLanguage " + c.os_language + " Sprache " + c.stored.value_or("(none)"));
    TestLauncher fresh;
    InitSettings(fresh.launcher);
    // The box starts on English, so a case that ends at index 0 shows the run moved it.
    fresh.launcher.forms.frm1.cb1.SetListIndex(1);
    if (c.stored) fresh.registry.WriteText(kProductKey, "Sprache", *c.stored);
    fresh.system_query.OperatingSystem()["OSLanguage"] = c.os_language;
    QuerySystemInfo(fresh.launcher);
    EXPECT_TRUE(fresh.Traced("  Selected language = " + c.traced));
    EXPECT_EQ(fresh.launcher.settings.language, c.language);
    EXPECT_EQ(fresh.launcher.forms.frm1.cb1.list_index, c.list_index);
    // The start button's caption follows the box's index: German for 0, English for 1.
    EXPECT_EQ(fresh.launcher.forms.frm1.cmd1.caption,
              c.list_index == 0 ? "Installation jetzt starten..." : "Start installation now...");
  }
}

struct FailureCase {
  std::string name;
  std::function<void(testing::FakeSystemQuery&)> break_service;
  std::string reason;                     // traced after the failure
  std::vector<std::string> traced_first;  // lines that made it before the failure
  bool language_applied;
  bool accepted;
  std::optional<std::uint32_t> win_version;
};

TEST_F(SystemInfoTest, AFailingServiceEndsTheQuestionsAndTheVerdictJudgesWhatWasGathered) {
  // The language is applied only when the failure comes after the language step, as in the
  // processors case. In these cases Win_Version is written only when a caption was read.
  const FailureCase cases[] = {
      {"unreachable",
       [](auto& q) { q.unreachable = true; },
       "  the service is unreachable",
       {},
       false,
       false,
       std::nullopt},
      {"operating system query",
       [](auto& q) { q.failing_class = "Win32_OperatingSystem"; },
       "  query Win32_OperatingSystem failed",
       {},
       false,
       false,
       std::nullopt},
      // The caption was read before the failure: it is judged without an architecture.
      {"computer name",
       [](auto& q) { q.failing_property = "CSName"; },
       "  CSName cannot be read",
       {},
       false,
       true,
       10},
      {"language identifier",
       [](auto& q) { q.OperatingSystem()["OSLanguage"] = "deutsch"; },
       "  deutsch is no number",
       {"  OSLanguage = deutsch"},
       false,
       true,
       10},
      {"processors",
       [](auto& q) { q.failing_class = "Win32_Processor"; },
       "  query Win32_Processor failed",
       {"  Selected language = GE", "Processors"},
       true,
       true,
       10},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestLauncher fresh;
    InitSettings(fresh.launcher);
    // Before the run: English chosen, while the system says German.
    fresh.launcher.forms.frm1.cb1.SetListIndex(1);
    // Settings and box agree on English before the run, so any change to either shows the language
    // step ran.
    fresh.launcher.settings.language = "EN";
    c.break_service(fresh.system_query);
    QuerySystemInfo(fresh.launcher);

    const auto& trace = fresh.trace();
    // The first failure marker is found. The line right after it must give the reason, and every
    // line in traced_first must come before it.
    const auto failure = std::find(trace.begin(), trace.end(), "Object could not initialized");
    ASSERT_NE(failure, trace.end());
    ASSERT_NE(failure + 1, trace.end());
    EXPECT_EQ(*(failure + 1), c.reason);
    for (const std::string& line : c.traced_first) {
      EXPECT_NE(std::find(trace.begin(), failure, line), failure) << line;
    }
    EXPECT_EQ(fresh.launcher.settings.language, c.language_applied ? "GE" : "EN");
    EXPECT_EQ(fresh.launcher.forms.frm1.cb1.list_index, c.language_applied ? 0 : 1);
    // Acceptance rests only on what was read before the failure; with no caption read, the system
    // is refused.
    EXPECT_EQ(fresh.launcher.settings.os_verdict, c.accepted);
    EXPECT_EQ(fresh.toolkit.TraceWindowShown(), !c.accepted);
    EXPECT_EQ(fresh.registry.ReadNumber(kProductKey, "Win_Version"), c.win_version);
  }
}

// A German installation whose system names its language in a form that is no number: the
// person keeps seeing German, and German is what the hand-off is told.
TEST(SystemInfoLanguage, AnUnreadableIdentifierLeavesTheCodeAndTheBoxTogether) {
  TestLauncher t;
  t.registry.WriteText(kProductKey, "Sprache", "GE");
  InitSettings(t.launcher);
  // A stored GE already puts the box on index 0 during InitSettings.
  ASSERT_EQ(t.launcher.forms.frm1.cb1.list_index, 0);
  t.system_query.OperatingSystem()["OSLanguage"] = "Deutsch (Deutschland)";

  QuerySystemInfo(t.launcher);

  EXPECT_TRUE(t.Traced("Object could not initialized"));
  // The failed language step changes neither the code nor the box, so both still say German.
  EXPECT_EQ(t.launcher.settings.language, "GE");
  EXPECT_EQ(t.launcher.forms.frm1.cb1.list_index, 0);
}

}  // namespace
}  // namespace olma
