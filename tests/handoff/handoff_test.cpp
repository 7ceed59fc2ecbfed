#include "handoff/handoff.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/package_file.h"
#include "core/run_flag.h"
#include "fakes/package_bytes.h"
#include "fakes/start_folder_names.h"
#include "fakes/test_launcher.h"
#include "handoff/expected_product_values.h"
#include "handoff/older_installations.h"

namespace olma {
namespace {

using testing::PackageBytes;
using testing::TestLauncher;
using testing::Ticks;

HeadlessOptions FormsStayOpen() {
  HeadlessOptions options;
  options.close_main_form_when_idle = false;
  return options;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// A launcher whose main form is shown, on a medium in a folder of the given name, with a
// setup program in Data.dat that notes how it was started, both read-me documents, and an
// older revision's uninstall entry.
struct Medium {
  explicit Medium(const std::string& folder_name, bool with_package = true,
                  HeadlessOptions options = FormsStayOpen())
      : t(options, Ticks::kLive), folder(t.medium / folder_name) {
    t.files.current = folder;
    t.files.program_folder = folder;
    if (with_package) {
      t.medium.Write(
          folder_name + "/Data.dat",
          PackageBytes("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + (t.machine / "setup.log") +
                       "'\npwd > '" + (t.machine / "setup.folder") + "'\n"));
    }
    t.medium.Write(folder_name + "/Bitte_Lesen.pdf", "%PDF");
    t.medium.Write(folder_name + "/Please_Read.pdf", "%PDF");
    t.machine.WriteProgram("open-document", "printf '%s\\n' \"$@\" >> '" +
                                                (t.machine / "opened.log") + "'\npwd > '" +
                                                (t.machine / "opened.folder") + "'");
    t.machine.Write("old/unins.exe", "x");
    t.machine.Write("old/unins.ini", "x");
    t.registry.WriteText(std::string(kUninstallKey) + "\\OLMA 5.2 Rev 4102", "UninstallString",
                         t.machine / "old/unins.exe");
    InitSettings(t.launcher);
    ValidateDescriptor(t.launcher);
  }

  void PressStart(int list_index, const std::string& language) {
    MainForm& frm1 = t.launcher.forms.frm1;
    frm1.cb1.SetListIndex(list_index < 0 ? 0 : list_index);
    frm1.cb1.list_index = list_index;
    t.launcher.settings.language = language;
    t.toolkit.ShowForm(frm1);
    frm1.cmd1.Click();
  }

  // How the setup program was started: its path, then its arguments.
  std::vector<std::string> SetupStart() const { return Lines(t.machine.Read("setup.log")); }

  TestLauncher t;
  std::string folder;
};

TEST(Handoff, RunsTheSetupProgramInTheLanguageThenCleansUpAndOpensTheReadMe) {
  struct Case {
    std::string folder_name;
    int list_index;
    std::string language;
    std::string option;
    std::string read_me;
  };
  const Case cases[] = {
      {"medium", 0, "GE", " /l=German", "Bitte_Lesen.pdf"},
      {"OLMA Medium", 1, "EN", " /l=English", "Please_Read.pdf"},
      // The read-me follows the selection, not the language code.
      {"medium", -1, "GE", " /l=German", "Please_Read.pdf"},
      {"medium", 1, "FR", "", "Please_Read.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder_name + " " + c.language + std::to_string(c.list_index));
    Medium medium(c.folder_name);
    TestLauncher& t = medium.t;
    medium.PressStart(c.list_index, c.language);

    const auto started = medium.SetupStart();
    ASSERT_FALSE(started.empty()) << t.err.str();
    const std::string setup_path = started.front();
    const std::string work_folder = setup_path.substr(0, setup_path.rfind('/') + 1);
    std::vector<std::string> expected_start = {work_folder + "install.exe"};
    if (!c.option.empty()) expected_start.push_back(c.option.substr(1));
    EXPECT_EQ(started, expected_start);
    EXPECT_TRUE(t.Traced("Copy and start:" + setup_path));
    EXPECT_TRUE(t.Traced("Start==> " + setup_path + c.option + " Return==>OK |  Finished ==> 0"));

    EXPECT_EQ(t.machine.Read("opened.log"), medium.folder + "/" + c.read_me + "\n");
    // The setup program runs in the work folder, the read-me's batch file in the start folder.
    EXPECT_EQ(t.machine.Read("setup.folder"), work_folder.substr(0, work_folder.size() - 1) + "\n");
    EXPECT_EQ(t.machine.Read("opened.folder"), medium.folder + "\n");
    // install.exe goes before the older revision's files, and both before st.bat.
    const std::vector<std::string> operations = {
        "remove " + setup_path,
        "remove " + t.machine / "old/unins.ini",
        "remove " + t.machine / "old/unins.exe",
        "remove " + work_folder + "st.bat",
    };
    EXPECT_EQ(t.files.operations, operations);
    EXPECT_FALSE(std::filesystem::exists(work_folder));

    const MainForm& frm1 = t.launcher.forms.frm1;
    EXPECT_EQ(t.launcher.exit_status, kExitHandoffDone);
    EXPECT_TRUE(QuitRequested(t.launcher));
    EXPECT_FALSE(frm1.loaded);
    EXPECT_FALSE(frm1.cmd1.enabled || frm1.cb1.enabled || frm1.chk1.enabled);
    EXPECT_FALSE(t.toolkit.busy());
    EXPECT_EQ(t.err.str().find("[message box]"), std::string::npos) << t.err.str();
  }
}

// The batch file names the read-me whole, whatever the start folder is called, and nothing
// else starts.
TEST(Handoff, TheReadMeOpensWholeFromAStartFolderOfAnyName) {
  for (const auto& [name, fragments] : testing::StartFolderNames()) {
    SCOPED_TRACE(name);
    Medium medium(name);
    TestLauncher& t = medium.t;
    for (const std::string& fragment : fragments) {
      const std::string planted = "echo " + fragment + " >> '" + (t.machine / "planted.log") + "'";
      t.medium.WriteProgram(fragment, planted);
      t.medium.WriteProgram(name + "/" + fragment, planted);
    }
    medium.PressStart(1, "EN");

    EXPECT_EQ(t.machine.Read("opened.log"), medium.folder + "/Please_Read.pdf\n");
    EXPECT_EQ(t.machine.Read("planted.log"), "");
    EXPECT_EQ(t.launcher.exit_status, kExitHandoffDone);
    EXPECT_EQ(t.err.str().find("[message box]"), std::string::npos) << t.err.str();
  }
}

// A quote cannot stand inside a quoted batch word: the shell opens such a read-me directly.
TEST(Handoff, AReadMeTheBatchFileCannotNameOpensThroughTheShell) {
  Medium medium("say \"hi\"");
  TestLauncher& t = medium.t;
  medium.PressStart(1, "EN");

  const std::string read_me = medium.folder + "/Please_Read.pdf";
  EXPECT_EQ(t.shell.opened, std::vector<std::string>{read_me});
  EXPECT_TRUE(t.Traced("st.bat cannot name " + read_me + "; opened directly by the shell"));
  EXPECT_EQ(t.machine.Read("opened.log"), "");
  EXPECT_EQ(t.launcher.exit_status, kExitHandoffDone);
}

TEST(Handoff, WritesTheLanguageAndTheProductConstantsOverWhatWasStored) {
  Medium medium("medium", false);
  TestLauncher& t = medium.t;
  t.registry.WriteText(kProductKey, "Timeout_DSP_Std", "5");
  t.registry.WriteNumber(kProductKey, "Poll_Aud", 9);
  t.registry.WriteNumber(kProductKey, "Sprache", 1);

  medium.PressStart(1, "EN");

  EXPECT_EQ(t.registry.ReadText(kProductKey, "Sprache"), "EN");
  EXPECT_EQ(t.registry.ReadNumber(kProductKey, "Sprache"), std::nullopt);
  for (const auto& [name_view, value] : testing::kExpectedProductNumbers) {
    const std::string name(name_view);
    EXPECT_EQ(t.registry.ReadNumber(kProductKey, name), value) << name;
  }
}

TEST(Handoff, WritesTheLanguageBeforeThePackagesAndTheConstantsAfterThem) {
  Medium medium("medium", false);
  TestLauncher& t = medium.t;
  t.medium.WriteProgram("medium/tool.exe", "echo ran >> '" + (t.machine / "packages.log") + "'");
  t.medium.Write("medium/FullInst.dat", "tool.exe,0\r\n");
  // Each value written, and whether the package had run by then.
  std::vector<std::pair<std::string, bool>> writes;
  t.registry.on_write = [&](const std::string& name) {
    writes.emplace_back(name, std::filesystem::exists(t.machine / "packages.log"));
  };

  medium.PressStart(0, "GE");

  std::vector<std::pair<std::string, bool>> expected = {{"Sprache", false}};
  for (const auto& [name, value] : testing::kExpectedProductNumbers) {
    expected.emplace_back(std::string(name), true);
  }
  EXPECT_EQ(writes, expected);
}

// The product would start without its settings: the first write that fails ends the
// hand-off before any further program runs.
TEST(Handoff, ASettingThatCannotBeWrittenEndsTheHandoffWithStatus9) {
  struct Case {
    std::string failing;  // the value whose write fails; empty: every write
    std::string named;    // the value the box names
    bool package_ran;
  };
  const Case cases[] = {
      {"", "Sprache", false},
      {"Sprache", "Sprache", false},
      {"Poll_Aud", "Poll_Aud", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    Medium medium("medium");
    TestLauncher& t = medium.t;
    t.medium.WriteProgram("medium/tool.exe", "echo ran >> '" + (t.machine / "packages.log") + "'");
    t.medium.Write("medium/FullInst.dat", "tool.exe,0\r\n");
    t.registry.fail_writes = c.failing.empty();
    t.registry.failing_value = c.failing;

    medium.PressStart(0, "GE");

    const std::string err = t.err.str();
    const std::string box = "[message box] Setup\n  The product's setting " + c.named +
                            " could not be written:\n  SOFTWARE\\Morvelia\\OLMA\\System\\" +
                            c.named + ": access denied\n  Installation aborted.\n";
    EXPECT_NE(err.find(box), std::string::npos) << err;
    EXPECT_EQ(err.find("[message box]"), err.rfind("[message box]")) << err;
    EXPECT_EQ(static_cast<int>(t.launcher.exit_status), 9);
    EXPECT_TRUE(QuitRequested(t.launcher));
    EXPECT_FALSE(t.launcher.forms.frm1.loaded);
    EXPECT_FALSE(t.toolkit.busy());
    EXPECT_EQ(std::filesystem::exists(t.machine / "packages.log"), c.package_ran);
    EXPECT_TRUE(medium.SetupStart().empty());
    EXPECT_FALSE(std::filesystem::exists(t.machine / "opened.log"));
    EXPECT_TRUE(std::filesystem::exists(t.machine / "old/unins.exe"));
    EXPECT_TRUE(t.files.operations.empty());
  }
}

// Nobody at the screen: the headless toolkit presses the close box of the visible form in
// every idle round, here while a package and the setup program run.
TEST(Handoff, TheMainFormsCloseBoxDoesNothingWhileTheHandoffRuns) {
  Medium medium("medium", true, HeadlessOptions{});
  TestLauncher& t = medium.t;
  t.medium.WriteProgram("medium/tool.exe", "echo ran >> '" + (t.machine / "packages.log") + "'");
  t.medium.Write("medium/FullInst.dat", "tool.exe,0\r\n");
  int closed_while_running = 0;
  t.launcher.forms.frm1.Close = [&] {
    if (!std::filesystem::exists(t.machine / "opened.log")) ++closed_while_running;
  };

  medium.PressStart(0, "GE");

  EXPECT_EQ(closed_while_running, 0);
  EXPECT_EQ(t.machine.Read("packages.log"), "ran\n");
  EXPECT_FALSE(medium.SetupStart().empty());
  EXPECT_EQ(t.launcher.exit_status, kExitHandoffDone);
  EXPECT_EQ(t.launcher.forms.frm1.cb1.items, (std::vector<std::string>{"Deutsch", "English"}));
}

TEST(Handoff, SetupProgramThatCannotStartIsReportedAndTheRestStillRuns) {
  Medium medium("OLMA Medium", false);  // no Data.dat: install.exe stays empty
  TestLauncher& t = medium.t;
  medium.PressStart(1, "EN");

  const std::string err = t.err.str();
  const auto box = err.find("[message box] Setup\n  Could not start: ");
  ASSERT_NE(box, std::string::npos) << err;
  EXPECT_EQ(err.find("[message box]", box + 1), std::string::npos) << err;
  EXPECT_NE(err.find("install.exe /l=English\n", box), std::string::npos) << err;
  EXPECT_EQ(t.launcher.exit_status, kExitSetupNotStarted);
  EXPECT_TRUE(QuitRequested(t.launcher));
  EXPECT_FALSE(std::filesystem::exists(t.machine / "old/unins.exe"));
  EXPECT_EQ(t.machine.Read("opened.log"), medium.folder + "/Please_Read.pdf\n");
}

TEST(Handoff, WithoutAWorkFolderNothingIsWrittenOrStarted) {
  Medium medium("medium");
  TestLauncher& t = medium.t;
  t.files.no_work_folder = true;
  medium.PressStart(1, "EN");

  EXPECT_NE(t.err.str().find("[message box] Setup\n  Could not start: install.exe\n"),
            std::string::npos)
      << t.err.str();
  EXPECT_EQ(t.launcher.exit_status, kExitSetupNotStarted);
  EXPECT_TRUE(QuitRequested(t.launcher));
  EXPECT_EQ(t.registry.ReadText(kProductKey, "Sprache"), std::nullopt);
  EXPECT_TRUE(t.files.operations.empty());
  EXPECT_TRUE(medium.SetupStart().empty());
  EXPECT_FALSE(t.toolkit.busy());
}

// Found by fuzzing: a quote in the medium's path ended the quoted path in st.bat.
// A quote would end the quoted path and leave a shorter one to run; a line break would let
// the rest of the path run as a command of its own.
TEST(Handoff, ReadMeThatNoBatchLineCanNameIsOpenedDirectly) {
  for (const std::string folder_name : {"say \"hi\"", "OLMA\nrm x", "OLMA\r"}) {
    Medium medium(folder_name);
    TestLauncher& t = medium.t;
    medium.PressStart(1, "EN");

    const std::string read_me = medium.folder + "/Please_Read.pdf";
    EXPECT_EQ(t.shell.opened, std::vector<std::string>{read_me});
    EXPECT_TRUE(t.Traced("st.bat cannot name " + read_me + "; opened directly by the shell"))
        << folder_name;
    for (const std::string& operation : t.files.operations) {
      EXPECT_EQ(operation.find("st.bat"), std::string::npos) << operation;
    }
    EXPECT_EQ(t.launcher.exit_status, kExitHandoffDone);
  }
}

}  // namespace
}  // namespace olma
