/*
 * Tests PosixSystemQuery, which answers "Select * from <class>" queries from a system.json file in
 * a machine folder, or, when that file is missing, from facts that a callback gathers from the
 * running system. They also test AnswersFromLiveSystem, which turns os-release text, the machine
 * type, cpuinfo and the locale into class objects, and the locale helpers that give a language id.
 * NoLiveSystem is the callback wherever the file must answer, so falling back to the live system
 * fails the test. ErrorOf turns a thrown SystemQueryError into its message so that checks can
 * search it.
 */
#include "platform/posix/posix_system_query.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/temp_folder.h"
#include "platform/posix/locale_language.h"

namespace olma {
namespace {

using testing::TempFolder;

// When system.json exists, a call here means the query went to the running system instead of the
// file, so it records a failure and returns empty facts.
LiveSystemFacts NoLiveSystem() {
  ADD_FAILURE() << "the live system was asked although system.json is there";
  return {};
}

// Returns the message of a SystemQueryError thrown by the action, or the sentinel "(no error)" if
// the action returns normally. Other exception types are not caught and fail the test. Callers
// search the message for a name or path, or compare it with the sentinel.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const SystemQueryError& error) {
    return error.what();
  }
  return "(no error)";
}

TEST(SystemJson, AnswersTheQueriesFromTheFile) {
  TempFolder machine;
  // The object holds Caption twice, Locale as a string padded with blanks, CSDVersion as null,
  // Primary as a boolean and MUILanguages as an array, so each checks a different conversion
  // below.
  machine.Write("system.json", R"({
    "Win32_OperatingSystem": [{"Caption": "Microsoft Windows 10 Pro", "OSLanguage": 1031,
      "CSDVersion": null, "Primary": true, "MUILanguages": ["de-DE"], "Locale": " 2055 ",
      "Caption": "Microsoft Windows 10 Enterprise"}],
    "Win32_Processor": [{"Name": "A"}, {"Name": "B"}]
  })");
  PosixSystemQuery query(machine.path(), NoLiveSystem);
  // The failure tests below get their errors from Connect, so this is where system.json is read.
  // This test does not check what the connection string itself is used for.
  query.Connect("winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2");

  const auto systems = query.ExecQuery("Select * from Win32_OperatingSystem");
  ASSERT_EQ(systems.size(), 1u);
  const SystemObject& os = *systems.front();
  EXPECT_EQ(os.Text("Caption"), "Microsoft Windows 10 Enterprise");  // the later one counts
  // Property names match without regard to case.
  EXPECT_EQ(os.Text("caption"), "Microsoft Windows 10 Enterprise");
  EXPECT_EQ(os.Text("OSLanguage"), "1031");
  // The same JSON number reads as its decimal text through Text and as its value through Number.
  EXPECT_EQ(os.Number("OSLanguage"), 1031);
  // Locale is stored as the string " 2055 ", yet Number converts it, so numeric text with
  // surrounding blanks is accepted.
  EXPECT_EQ(os.Number("Locale"), 2055);
  // A JSON true renders as "True", but Number on it throws, as checked below.
  EXPECT_EQ(os.Text("Primary"), "True");
  // A null property and an absent one behave alike: empty text and zero.
  for (const char* empty : {"CSDVersion", "Version"}) {
    EXPECT_EQ(os.Text(empty), "") << empty;
    EXPECT_EQ(os.Number(empty), 0) << empty;
  }
  // An array has no text form, and non-numeric text has no number. The error message names the
  // offending property.
  EXPECT_NE(ErrorOf([&] { os.Text("MUILanguages"); }).find("MUILanguages"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { os.Number("Caption"); }).find("Caption"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { os.Number("Primary"); }), "(no error)");

  // The keywords and the class name match without regard to case or doubled spaces, and both
  // processor objects come back.
  EXPECT_EQ(query.ExecQuery("select *  FROM win32_processor").size(), 2u);
  // A class the file does not list gives an empty result, not an error.
  EXPECT_TRUE(query.ExecQuery("Select * from Win32_ComputerSystem").empty());
  // Only the exact "Select * from <class>" form is understood. Property lists, a missing class
  // name, other verbs and empty text all throw.
  for (const char* unsupported :
       {"Select Caption from Win32_OperatingSystem", "Select * from", "Delete * from X", ""}) {
    EXPECT_NE(ErrorOf([&] { query.ExecQuery(unsupported); }), "(no error)") << unsupported;
  }
}

TEST(SystemJson, AFileThatCannotBeUnderstoodMakesTheServiceUnreachable) {
  // Each case pairs bad content with part of the expected reason. Syntax errors carry a line and
  // column: the second text is 44 characters long and lacks its closing brace, so the error is at
  // column 45, just past the end.
  const std::pair<std::string, std::string> cases[] = {
      {"", "line 1 column 1"},
      {"{\"Win32_OperatingSystem\": [{\"Caption\": \"x\"}]", "line 1 column 45"},
      {"[]", "the document must be an object of classes"},
      {R"({"Win32_Processor": {"Name": "A"}})", "\"Win32_Processor\" must be an array"},
      {R"({"Win32_Processor": ["A"]})", "\"Win32_Processor\" holds something that is no object"},
  };
  for (const auto& [content, reason] : cases) {
    SCOPED_TRACE(content);
    TempFolder machine;
    machine.Write("system.json", content);
    PosixSystemQuery query(machine.path(), NoLiveSystem);
    // The failure surfaces at Connect, and the message starts the reason after the file's path and
    // ": ".
    const std::string error = ErrorOf([&] { query.Connect(""); });
    EXPECT_NE(error.find(machine.path() + "/system.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    // After a failed Connect, queries throw too, instead of answering with nothing.
    EXPECT_NE(ErrorOf([&] { query.ExecQuery("Select * from Win32_OperatingSystem"); }),
              "(no error)");

    // The file is read again at every connection: once mended, it answers.
    machine.Write("system.json", R"({"Win32_OperatingSystem": [{"Caption": "W"}]})");
    query.Connect("");
    EXPECT_EQ(query.ExecQuery("Select * from Win32_OperatingSystem").size(), 1u);
  }
}

TEST(SystemJson, AFileThatCannotBeReadMakesTheServiceUnreachable) {
  TempFolder machine;
  // A directory under the file's name makes system.json exist but not be readable as a file.
  // Connect must then fail and name it, and must not fall back to the live system.
  std::filesystem::create_directory(machine / "system.json");
  PosixSystemQuery query(machine.path(), NoLiveSystem);
  const std::string error = ErrorOf([&] { query.Connect(""); });
  EXPECT_NE(error.find("system.json"), std::string::npos) << error;
  EXPECT_NE(error, "(no error)");
}

TEST(SystemJson, WithoutTheFileTheRunningSystemAnswers) {
  TempFolder machine;
  int asked = 0;
  // No system.json is written, so this callback supplies the facts, and asked counts how often it
  // is called.
  PosixSystemQuery query(machine.path(), [&] {
    ++asked;
    LiveSystemFacts facts;
    facts.os_release = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
    facts.machine = "x86_64";
    facts.locale = "de_AT.UTF-8";
    facts.host_name = "messplatz";
    return facts;
  });
  query.Connect("");
  const auto systems = query.ExecQuery("Select * from Win32_OperatingSystem");
  ASSERT_EQ(systems.size(), 1u);
  EXPECT_EQ(systems[0]->Text("Caption"), "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(systems[0]->Text("OSArchitecture"), "64-Bit");
  // de_AT gives 3079, as in the locale table below.
  EXPECT_EQ(systems[0]->Number("OSLanguage"), 3079);
  EXPECT_EQ(systems[0]->Text("CSName"), "messplatz");
  // One Connect and one query gather the facts exactly once.
  EXPECT_EQ(asked, 1);
}

// Looks for the class with this name holding exactly one object; a class with two objects does not
// count. If none is found, it records a failure and returns a static empty JsonValue so the
// caller's property reads can still run.
const JsonValue& OnlyObject(const SystemAnswers& answers, const std::string& class_name) {
  for (const SystemClass& system_class : answers) {
    if (system_class.name == class_name && system_class.objects.size() == 1) {
      return system_class.objects.front();
    }
  }
  static const JsonValue kNone;
  ADD_FAILURE() << "no single object of " << class_name;
  return kNone;
}

TEST(LiveSystem, CaptionFromOsRelease) {
  // PRETTY_NAME wins over NAME. Single or double quotes are removed and escaped quotes unwrapped,
  // and a trailing CR is dropped. Lines starting with # are ignored. An empty PRETTY_NAME falls
  // back to NAME, and with neither present, even amid garbage bytes, the caption is "Linux".
  const std::pair<std::string, std::string> cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME='Arch Linux'\r\n", "Arch Linux"},
      {"# comment=\"x\"\nPRETTY_NAME=\"A \\\"quoted\\\" name\"", "A \"quoted\" name"},
      {"NAME=Fedora\nPRETTY_NAME=\"\"\n", "Fedora"},
      {"", "Linux"},
      {"garbage without equals\n=\n\xFF\xFE", "Linux"},
  };
  for (const auto& [os_release, caption] : cases) {
    LiveSystemFacts facts;
    facts.os_release = os_release;
    EXPECT_EQ(
        PropertyText(OnlyObject(AnswersFromLiveSystem(facts), "Win32_OperatingSystem"), "Caption"),
        caption)
        << os_release;
  }
}

TEST(LiveSystem, ArchitectureFromTheMachineType) {
  struct Case {
    std::string machine;
    std::string os_architecture;
    std::string processor_architecture;
    std::string width;
  };
  // An empty machine type leaves both architecture texts empty but still reports an address width
  // of 32.
  const Case cases[] = {
      {"x86_64", "64-Bit", "9", "64"},
      {"i686", "32-Bit", "0", "32"},
      {"aarch64", "64-Bit", "12", "64"},
      {"armv7l", "32-Bit", "5", "32"},
      {"s390x", "64-Bit", "", "64"},
      {"riscv64", "64-Bit", "", "64"},
      {"", "", "", "32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    LiveSystemFacts facts;
    facts.machine = c.machine;
    // One processor block, so that exactly one Win32_Processor object exists for OnlyObject.
    facts.cpuinfo = "processor\t: 0\nvendor_id\t: V\n";
    const SystemAnswers answers = AnswersFromLiveSystem(facts);
    EXPECT_EQ(PropertyText(OnlyObject(answers, "Win32_OperatingSystem"), "OSArchitecture"),
              c.os_architecture);
    const JsonValue& processor = OnlyObject(answers, "Win32_Processor");
    EXPECT_EQ(PropertyText(processor, "Architecture"), c.processor_architecture);
    EXPECT_EQ(PropertyText(processor, "AddressWidth"), c.width);
  }
}

TEST(LiveSystem, ProcessorsFromCpuinfo) {
  std::string two_packages;
  // Four processor blocks, two for each physical id, describe two packages of two cores. The flags
  // line contains a second colon.
  for (int cpu = 0; cpu < 4; ++cpu) {
    two_packages += "processor\t: " + std::to_string(cpu) +
                    "\nvendor_id\t: GenuineIntel\ncpu family\t: 6\n"
                    "model name\t: Intel(R) Xeon(R) CPU E5-2620\nphysical id\t: " +
                    std::to_string(cpu / 2) + "\ncpu cores\t: 2\nflags\t\t: fpu vme: de\n\n";
  }
  // Three processor blocks with no physical id count as one package of three logical processors,
  // giving one processor object.
  const std::string no_packages =
      "processor\t: 0\nBogoMIPS\t: 48.00\n\nprocessor\t: 1\n\n"
      "processor\t: 2\n\nHardware\t: BCM2835\n";
  struct Case {
    std::string cpuinfo;
    std::string processors;  // NumberOfProcessors
    std::string logical;
    std::size_t objects;
  };
  // Empty cpuinfo leaves both counts as empty text and yields no processor objects.
  const Case cases[] = {
      {two_packages, "2", "4", 2},
      {no_packages, "1", "3", 1},
      {"", "", "", 0},
  };
  for (const Case& c : cases) {
    LiveSystemFacts facts;
    facts.cpuinfo = c.cpuinfo;
    facts.machine = "x86_64";
    const SystemAnswers answers = AnswersFromLiveSystem(facts);
    const JsonValue& computer = OnlyObject(answers, "Win32_ComputerSystem");
    EXPECT_EQ(PropertyText(computer, "NumberOfProcessors"), c.processors);
    EXPECT_EQ(PropertyText(computer, "NumberOfLogicalProcessors"), c.logical);
    EXPECT_EQ(ObjectsForQuery(answers, "Select * from Win32_Processor").size(), c.objects);
  }
  // The machine type is left empty here; the properties checked below come from cpuinfo alone.
  LiveSystemFacts facts;
  facts.cpuinfo = two_packages;
  const auto processors =
      ObjectsForQuery(AnswersFromLiveSystem(facts), "Select * from Win32_Processor");
  ASSERT_FALSE(processors.empty());
  const JsonValue& first = processors.front();
  EXPECT_EQ(PropertyText(first, "Manufacturer"), "GenuineIntel");
  EXPECT_EQ(PropertyText(first, "Name"), "Intel(R) Xeon(R) CPU E5-2620");
  EXPECT_EQ(PropertyNumber(first, "NumberOfCores"), 2);
  EXPECT_EQ(PropertyNumber(first, "Family"), 6);
}

TEST(LiveSystem, ThisComputerDescribesItself) {
  // Reads the machine the test runs on, so only the shape of the answer is checked.
  const SystemAnswers answers = AnswersFromLiveSystem(GatherLiveSystemFacts());
  const JsonValue& os = OnlyObject(answers, "Win32_OperatingSystem");
  EXPECT_FALSE(PropertyText(os, "Caption").empty());
  const std::string architecture = PropertyText(os, "OSArchitecture");
  EXPECT_TRUE(architecture == "64-Bit" || architecture == "32-Bit") << architecture;
  EXPECT_GT(PropertyNumber(os, "OSLanguage"), 0);
}

TEST(LocaleLanguage, WindowsIdentifierOfTheLocale) {
  // The region picks the variant (de_CH gives 2055), and an unlisted region falls back to the
  // language's main id (de_BE gives 1031). Case is ignored, and the codeset and @modifier are
  // dropped. C, POSIX, empty, unknown and malformed names give 1033.
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"de_DE.UTF-8", 1031},
      {"de_CH.UTF-8", 2055},
      {"de_AT@euro", 3079},
      {"de_LU", 4103},
      {"de_LI.UTF-8", 5127},
      {"de_BE.UTF-8", 1031},
      {"de", 1031},
      {"DE_de", 1031},
      {"en_US.UTF-8", 1033},
      {"en_GB.UTF-8", 2057},
      {"fr_FR@euro", 1036},
      {"fr_CA", 3084},
      {"nb_NO.UTF-8", 1044},
      {"C", 1033},
      {"C.UTF-8", 1033},
      {"POSIX", 1033},
      {"", 1033},
      {"xx_YY", 1033},
      {"_", 1033},
      {".@", 1033},
  };
  for (const auto& [locale, id] : cases) EXPECT_EQ(LanguageIdForLocale(locale), id) << locale;
}

// The arguments are tried in order, and the first that is neither null nor empty wins. If all are
// unset, the result is empty.
TEST(LocaleLanguage, MessagesLocaleTakesTheFirstSetVariable) {
  EXPECT_EQ(MessagesLocale("de_CH.UTF-8", "fr_FR", "en_GB"), "de_CH.UTF-8");
  EXPECT_EQ(MessagesLocale("", "fr_FR", "en_GB"), "fr_FR");
  EXPECT_EQ(MessagesLocale(nullptr, nullptr, "en_GB"), "en_GB");
  EXPECT_EQ(MessagesLocale(nullptr, "", ""), "");
}

}  // namespace
}  // namespace olma
