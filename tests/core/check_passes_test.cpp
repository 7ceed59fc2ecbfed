/*
 * Runs MainProgram on a TestLauncher built of fakes and checks how its passes of checks end: the
 * exit status each verdict gives, the boxes shown, how many passes ran and what a new pass reads
 * again. Fakes set before the run steer it: the system query's answers, queued free-space
 * readings, a hook fired when space is measured, and form callbacks that close or hide forms. Each
 * test reads the results from the trace, the printed boxes and the fakes' records.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/main_loop.h"
#include "core/run_flag.h"
#include "core/settings.h"
#include "fakes/box_log.h"
#include "fakes/package_bytes.h"
#include "fakes/test_launcher.h"

namespace olma {
namespace {

using testing::BoxCaptions;
using testing::BoxesPrinted;
using testing::TestLauncher;

// A medium with a good package; nobody at the screen unless the test says otherwise.
struct PassTest : ::testing::Test {
  PassTest() { t.medium.Write("Data.dat", testing::PackageBytes("program")); }

  // Counts passes by the trace line that each pass leaves on a medium without install.ini, so
  // tests that write install.ini cannot use it.
  long Passes() const {
    return std::count(t.trace().begin(), t.trace().end(), "install ini nicht gefunden");
  }

  TestLauncher t;
};

// The Windows 7 caption is still stored as Win_Version 7 before the launcher ends, and the trace
// window is shown for the box.
TEST_F(PassTest, ARejectedSystemEndsTheLauncherWithStatus3) {
  t.system_query.OperatingSystem()["Caption"] = "Microsoft Windows 7 Home Premium";
  EXPECT_EQ(MainProgram(t.launcher), kExitOsVerdict);
  EXPECT_EQ(BoxesPrinted(t.err.str()),
            "[message box] Wrong OS\n  This is the wrong OS System.\n"
            "  Please contact the morvelia support.\n  Installation aborted.\n  -> OK\n");
  EXPECT_TRUE(t.toolkit.TraceWindowShown());
  EXPECT_EQ(t.registry.ReadNumber(kProductKey, "Win_Version"), 7u);
  EXPECT_EQ(Passes(), 1);
}

// The system query is made unreachable, yet no moniker is asked for and no failure is traced, so
// the switched-off check never queries.
TEST_F(PassTest, InstallIniCanSwitchTheSystemCheckOff) {
  t.medium.Write("install.ini", "Check_OS_Version=0\r\n");
  t.system_query.unreachable = true;
  EXPECT_EQ(MainProgram(t.launcher), kExitClosedWithoutStart);
  EXPECT_TRUE(t.system_query.monikers.empty());
  EXPECT_FALSE(t.Traced("Object could not initialized"));
}

// A second measurement would report enough space, but with nobody at the screen the first shortage
// ends the run after one pass.
TEST_F(PassTest, TooLittleSpaceEndsWithStatus7WhenNobodyCanFreeIt) {
  t.launcher.nobody_at_screen = true;
  t.files.next_free_bytes = {1'000'000'000};  // a second pass would find enough
  EXPECT_EQ(MainProgram(t.launcher), kExitDiskSpace);
  EXPECT_EQ(BoxCaptions(t.err.str()),
            (std::vector<std::string>{"No IPC found", "Disk Space too small"}));
  EXPECT_EQ(Passes(), 1);
}

// When neither the target nor the system free space can be read, there is no space verdict and the
// pass reaches the main form.
TEST_F(PassTest, SpaceThatCannotBeMeasuredAnywhereLetsThePassGoOnToTheMainForm) {
  t.launcher.nobody_at_screen = true;
  t.files.free_bytes = std::nullopt;
  t.files.system_free_bytes = std::nullopt;
  EXPECT_EQ(MainProgram(t.launcher), kExitClosedWithoutStart);
  EXPECT_EQ(BoxCaptions(t.err.str()), std::vector<std::string>{"No IPC found"});
  EXPECT_EQ(Passes(), 1);
}

// The first reading is too small, the second enough; the new pass repeats every check, so the host
// box comes twice and the system is queried twice.
TEST_F(PassTest, TooLittleSpaceStartsANewPassThatChecksEverythingAgain) {
  t.files.next_free_bytes = {1'000'000'000};  // then enough: someone freed space
  EXPECT_EQ(MainProgram(t.launcher), kExitClosedWithoutStart);
  EXPECT_EQ(BoxCaptions(t.err.str()),
            (std::vector<std::string>{"No IPC found", "Disk Space too small", "No IPC found"}));
  EXPECT_EQ(Passes(), 2);
  EXPECT_EQ(t.system_query.monikers.size(), 2u);
}

// Someone changes the host settings while the first pass waits: the next pass reads them anew.
TEST_F(PassTest, EveryPassReadsIpAndPortAgain) {
  const std::string first_port = *t.registry.ReadText(kProductKey, "Port");
  t.files.next_free_bytes = {1'000'000'000};
  // The hook rewrites the host settings while the first pass measures space, so only the second
  // pass can show the new values, and it must log them after the first pass's values.
  t.files.on_measure = [this] {
    t.registry.WriteText(kProductKey, "IP", "127.0.0.2");
    t.registry.WriteText(kProductKey, "Port", "1");
  };
  EXPECT_EQ(MainProgram(t.launcher), kExitClosedWithoutStart);
  const std::string err = t.err.str();
  const auto first = err.find("OLMA_IP=127.0.0.1 Port=" + first_port + "\n");
  const auto second = err.find("OLMA_IP=127.0.0.2 Port=1\n");
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_NE(second, std::string::npos) << err;
  EXPECT_LT(first, second);
  EXPECT_EQ(Passes(), 2);
}

TEST_F(PassTest, TheWaitFormIsHiddenOnceTheMainFormShows) {
  std::vector<bool> wait_form_visible;
  // Records frm2's visibility at the moment frm1 closes, then quits; a single false shows frm2 was
  // already hidden.
  t.launcher.forms.frm1.Close = [this, &wait_form_visible] {
    wait_form_visible.push_back(t.launcher.forms.frm2.visible);
    RequestQuit(t.launcher);
  };
  EXPECT_EQ(MainProgram(t.launcher), kExitClosedWithoutStart);
  EXPECT_EQ(wait_form_visible, std::vector<bool>{false});
}

TEST_F(PassTest, ClosesTheMixerThenTheProductBeforeTheChecks) {
  t.registry.WriteText(kProductKey, "Prog_Path", t.medium.path());
  t.medium.Write("OLMA_Mixer.exe", "MZ");
  t.medium.Write("OLMA5.exe", "MZ");
  // Handles 11 and 12 must receive close requests in that order, matching the mixer-then-product
  // order of the trace lines.
  t.window_list.windows = {
      {11, "WindowsForms10.Window.8.app.0.2bf8098_r13_ad1", "Viva Deziz Eraziv Orazu"},
      {12, "RTClass", "O.L.M.A. 5"}};
  MainProgram(t.launcher);
  const auto& trace = t.trace();
  const auto mixer = std::find(trace.begin(), trace.end(), "Mixer abschalten,wenn an");
  const auto product = std::find(trace.begin(), trace.end(), "OLMA5 schließen");
  EXPECT_LT(mixer, product);
  EXPECT_NE(product, trace.end());
  EXPECT_EQ(t.window_list.close_requests, (std::vector<WindowHandle>{11, 12}));
}

struct GuideCase {
  std::string name;
  std::string os_language;
  std::vector<std::string> files;  // in the start folder
  // Whether the fake shell's open succeeds.
  bool opens;
  std::string opened;  // empty: nothing
};

TEST_F(PassTest, TheGuideOpensInTheFirstPassThatReachesTheMainFormOnly) {
  const GuideCase cases[] = {
      {"German",
       "1031",
       {"Installation_GE.pdf", "Installation_EN.pdf"},
       true,
       "Installation_GE.pdf"},
      {"English",
       "1033",
       {"Installation_GE.pdf", "Installation_EN.pdf"},
       true,
       "Installation_EN.pdf"},
      {"no guide of that language", "1033", {"Installation_GE.pdf"}, true, ""},
      {"the opener fails", "1031", {"Installation_GE.pdf"}, false, "Installation_GE.pdf"},
  };
  for (const GuideCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh launcher per case, so no guide counter or opened file carries over between cases.
    TestLauncher fresh;
    fresh.medium.Write("Data.dat", testing::PackageBytes("program"));
    for (const auto& file : c.files) fresh.medium.Write(file, "%PDF");
    fresh.system_query.OperatingSystem()["OSLanguage"] = c.os_language;
    fresh.shell.opens = c.opens;
    // The main form is hidden the first time it shows: no form is current, a new pass runs.
    fresh.launcher.forms.frm1.Activate = [&fresh] {
      // Clearing Activate first makes the hide happen only once; the second pass keeps its main
      // form, so the guide counter ends at 2 while the shell opens the guide at most once.
      fresh.launcher.forms.frm1.Activate = nullptr;
      fresh.toolkit.PostUserAction([&fresh] { fresh.toolkit.HideForm(fresh.launcher.forms.frm1); });
    };
    EXPECT_EQ(MainProgram(fresh.launcher), kExitClosedWithoutStart);
    EXPECT_EQ(fresh.launcher.checks.guide_counter, 2);
    const std::string path = fresh.medium / c.opened;
    EXPECT_EQ(fresh.shell.opened,
              c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{path});
    // A failing opener is traced with the full path and leaves no other trace of it.
    EXPECT_EQ(fresh.Traced("Could not open: " + path), !c.opens);
  }
}

}  // namespace
}  // namespace olma
