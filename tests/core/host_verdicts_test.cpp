/*
 * Exercises RunHostVerdicts, which runs a host search passed in as a callable and, depending on
 * launcher.search.ipc_type, may show a box and returns whether the installation may proceed.
 * ScriptedSearch stands in for the real search: each call takes the next scripted type, or leaves
 * ipc_type untouched, and counts itself. Case tables pair scripted finds with canned box answers
 * from HeadlessOptions and check the result, the box captions printed to t.err and the number of
 * searches. Further tests check the box texts, when the trace window opens, and that free space is
 * measured, on the product folder or else the system drive, before the first search.
 */
#include "core/host_verdicts.h"
#include "core/pass_steps.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/launcher.h"
#include "core/settings.h"
#include "fakes/box_log.h"
#include "fakes/test_launcher.h"

namespace olma {
namespace {

using testing::BoxCaptions;
using testing::BoxesPrinted;
using testing::TestLauncher;

// Script value for a search that finds no host; any other value is stored in ipc_type.
constexpr int kFindsNothing = -1;

// A host search that finds, one search after the other, the types the test lists; a search
// that finds nothing leaves IPC_Type as it was.
struct ScriptedSearch {
  std::deque<int> finds;
  int searches = 0;
  void operator()(Launcher& launcher) {
    ++searches;
    // A script that has run out acts like a failed search, so an extra search does not break the
    // test.
    const int found = finds.empty() ? kFindsNothing : finds.front();
    if (!finds.empty()) finds.pop_front();
    // Leaving ipc_type alone on a miss is why a repeated failed search brings the previous type's
    // box again.
    if (found != kFindsNothing) launcher.search.ipc_type = found;
  }
};

struct HostCase {
  std::string name;
  std::deque<int> finds;
  // Answers by box caption, used in order; a box with no rule left is answered No, as
  // WrongHostTexts relies on.
  std::vector<BoxAnswerRule> answers;
  bool proceed;
  std::vector<std::string> boxes;
  int searches;
};

TEST(RunHostVerdicts, EachHostTypeWithEachAnswer) {
  const auto yes = MessageBoxAnswer::kYes;
  const auto no = MessageBoxAnswer::kNo;
  // Trace of 'SC12, Yes, then a W5100': the first search sets type 1, Wrong IPC is answered Yes,
  // the second search sets type 3, which needs no box, so the result is true after two searches
  // and one box.
  const HostCase cases[] = {
      {"no host, No goes on", {kFindsNothing}, {{"No IPC found", no}}, true, {"No IPC found"}, 1},
      {"no host, Yes searches again, then No",
       {kFindsNothing, kFindsNothing},
       {{"No IPC found", yes}, {"No IPC found", no}},
       true,
       {"No IPC found", "No IPC found"},
       2},
      {"no host, Yes, then a W5100",
       {kFindsNothing, 3},
       {{"No IPC found", yes}},
       true,
       {"No IPC found"},
       2},
      {"SC12, No ends", {1}, {{"Wrong IPC", no}}, false, {"Wrong IPC"}, 1},
      // The repeated search finds nothing: IPC_Type keeps SC12, so its box comes again.
      {"SC12, Yes, then no host",
       {1, kFindsNothing},
       {{"Wrong IPC", yes}, {"Wrong IPC", no}},
       false,
       {"Wrong IPC", "Wrong IPC"},
       2},
      // A W5100 found by the repeated search is taken without a box.
      {"SC12, Yes, then a W5100", {1, 3}, {{"Wrong IPC", yes}}, true, {"Wrong IPC"}, 2},
      {"SC13, Yes installs", {2}, {{"Wrong IPC", yes}}, true, {"Wrong IPC"}, 1},
      {"SC13, No ends", {2}, {{"Wrong IPC", no}}, false, {"Wrong IPC"}, 1},
      {"SC12, Yes, then an SC13 and Yes",
       {1, 2},
       {{"Wrong IPC", yes}, {"Wrong IPC", yes}},
       true,
       {"Wrong IPC", "Wrong IPC"},
       2},
      {"W5100 asks nothing", {3}, {}, true, {}, 1},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessOptions options;
    options.answers = c.answers;
    TestLauncher t(options);
    InitSettings(t.launcher);
    ScriptedSearch search{c.finds};
    // std::ref keeps the calls on this object, so its counter can be checked below.
    EXPECT_EQ(RunHostVerdicts(t.launcher, std::ref(search)), c.proceed);
    EXPECT_EQ(BoxCaptions(t.err.str()), c.boxes) << t.err.str();
    EXPECT_EQ(search.searches, c.searches);
  }
}

TEST(RunHostVerdicts, BoxTextsNameTheHostSettingsOfTheirSearch) {
  HeadlessOptions options;
  options.answers = {{"No IPC found", MessageBoxAnswer::kYes}};
  TestLauncher t(options);
  InitSettings(t.launcher);
  t.launcher.checks.ip_copy = "olma-ipc";
  t.launcher.checks.port_copy = 1909;
  // The search stores what it found; the box still names the settings it started from.
  ScriptedSearch search{{kFindsNothing, kFindsNothing}};
  // Stands for a search that stores new host settings in the settings and the registry; the first
  // box must still show the values it started from, taken from checks.
  auto search_storing = [&](Launcher& launcher) {
    search(launcher);
    launcher.settings.ip = "192.168.7.7";
    t.registry.WriteText(kProductKey, "IP", "10.1.2.3");
    t.registry.WriteText(kProductKey, "Port", "2001");
  };
  EXPECT_TRUE(RunHostVerdicts(t.launcher, search_storing));

  const std::string box = "  Coud not find the IPC host.\n  OLMA_IP=";
  const std::string rest =
      "\n  You can continue the installation.\n  But it's better to find out\n"
      "  What's the problem is.\n  Try Again?\n";
  EXPECT_EQ(BoxesPrinted(t.err.str()), "[message box] No IPC found\n" + box + "olma-ipc Port=1909" +
                                           rest + "  -> Yes\n[message box] No IPC found\n" + box +
                                           "10.1.2.3 Port=2001" + rest + "  -> No\n");
  EXPECT_EQ(t.launcher.settings.port, 2001);
}

TEST(RunHostVerdicts, WrongHostTexts) {
  for (const auto& [type, text] : std::vector<std::pair<int, std::string>>{
           {1,
            "  This OLMA Version did not\n  run with the SC12 host\n  processor.\n"
            "  Please update to SC13 or W5100.\n  Try Again?\n"},
           {2,
            "  This OLMA Version is not\n  tested with the SC13 host\n  processor.\n"
            "  Install Software?\n"}}) {
    TestLauncher t;
    InitSettings(t.launcher);
    // With no answers set, the Wrong IPC box is answered No, which the expected text ends with.
    RunHostVerdicts(t.launcher, ScriptedSearch{{type}});
    EXPECT_EQ(BoxesPrinted(t.err.str()), "[message box] Wrong IPC\n" + text + "  -> No\n");
  }
}

TEST(RunHostVerdicts, TickedTraceBoxOpensTheTraceWindowWhenABoxComes) {
  for (const int found : {kFindsNothing, 1, 2, 3}) {
    for (const int ticked : {0, 1}) {
      SCOPED_TRACE("type " + std::to_string(found) + " ticked " + std::to_string(ticked));
      TestLauncher t;
      InitSettings(t.launcher);
      t.launcher.forms.frm1.chk1.value = ticked;
      RunHostVerdicts(t.launcher, ScriptedSearch{{found}});
      // The trace window opens only when chk1 is ticked and a box comes, which type 3 never
      // brings.
      EXPECT_EQ(t.toolkit.TraceWindowShown(), ticked == 1 && found != 3);
    }
  }
}

TEST(RunHostVerdicts, MeasuresTheFreeSpaceOfTheProductFolderFirst) {
  TestLauncher t;
  InitSettings(t.launcher);
  t.launcher.settings.prog_path = "/opt/olma/";
  t.files.free_bytes = 1234;
  // -1 marks that the search has not run yet; on its first call it records how many measurements
  // came before it.
  int searches_at_measure = -1;
  auto search = [&](Launcher&) {
    if (searches_at_measure < 0) searches_at_measure = static_cast<int>(t.files.measured.size());
  };
  RunHostVerdicts(t.launcher, search);
  EXPECT_EQ(t.files.measured, std::vector<std::string>{"/opt/olma/"});
  // One measurement had been made when the search first ran, so measuring comes before searching.
  EXPECT_EQ(searches_at_measure, 1);
  // The amount is stored in checks.free_space, where CheckFreeSpace reads it.
  EXPECT_EQ(t.launcher.checks.free_space, 1234);
}

// A product folder that names no drive (a first installation: the current drive is the
// medium, a DVD with 0 bytes free), or whose drive is gone, is measured on the system drive;
// when that fails too, the check is passed over instead of asking again and again.
TEST(RunHostVerdicts, MeasuresTheSystemDriveWhenTheProductFoldersCannotBe) {
  struct Case {
    std::optional<std::int64_t> system_bytes;
    std::optional<std::int64_t> measured;
    bool enough;
  };
  // The folder cannot be measured here, so the system drive is tried: 5,000,000,000 bytes pass,
  // 1,000 fail, and a failed system measurement leaves free_space empty, which CheckFreeSpace
  // passes.
  const Case cases[] = {{5'000'000'000, 5'000'000'000, true},
                        {1'000, 1'000, false},
                        {std::nullopt, std::nullopt, true}};
  for (const Case& c : cases) {
    TestLauncher t;
    InitSettings(t.launcher);
    t.launcher.settings.prog_path = "Q:\\OLMA\\";
    t.files.free_bytes = std::nullopt;
    t.files.system_free_bytes = c.system_bytes;
    RunHostVerdicts(t.launcher, [](Launcher&) {});
    EXPECT_EQ(t.files.measured, (std::vector<std::string>{"Q:\\OLMA\\", "(system drive)"}));
    EXPECT_EQ(t.launcher.checks.free_space, c.measured);
    EXPECT_TRUE(
        t.Traced("free Space of Q:\\OLMA\\ cannot be measured: measuring the system drive"));
    EXPECT_EQ(t.Traced("free Space of the system drive cannot be measured: not checked"),
              !c.system_bytes);
    EXPECT_EQ(CheckFreeSpace(t.launcher), c.enough);
  }
}

}  // namespace
}  // namespace olma
