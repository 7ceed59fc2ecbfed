/*
 * Tests RemoveOlderInstallations against an in-memory registry and a scratch machine folder. Each
 * test writes uninstall subkeys whose UninstallString names an uninstaller in a folder, runs the
 * removal once, and then checks three things: whether each subkey survived, which files beside its
 * uninstaller are left, and what was traced. The expectations fix the rule being tested. A subkey
 * that holds "OLMA 5" anywhere, with that letter case, goes together with the unins.exe and
 * unins.ini beside its uninstaller. A subkey that holds "4435" stays, and so does any other
 * subkey. The last test covers a hive with a second registry view.
 */
#include "handoff/older_installations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/text.h"
#include "fakes/test_launcher.h"

namespace olma {
namespace {

using testing::TestLauncher;

// Joins the subkey onto the uninstall key with a backslash, the separator registry paths use.
std::string KeyOf(const std::string& subkey) {
  return std::string(kUninstallKey) + "\\" + subkey;
}

// Every helper addresses files relative to the fake machine folder, so paths in the tests stay
// short.
class OlderInstallationsTest : public ::testing::Test {
 protected:
  // An uninstall entry whose uninstaller lies in folder, with the files named there.
  std::string AddEntry(const std::string& subkey, const std::string& folder,
                       const std::vector<std::string>& files) {
    // Each file gets dummy content so that a later existence check can tell which files the
    // removal deleted.
    for (const auto& file : files) t.machine.Write(folder + "/" + file, "x");
    // The uninstall string is made absolute because the code under test takes it from the registry
    // as is, whether or not unins.exe was among the files written.
    const std::string uninstaller = t.machine / folder + "/unins.exe";
    t.registry.WriteText(KeyOf(subkey), "UninstallString", uninstaller);
    return uninstaller;
  }
  bool Exists(const std::string& path) const { return std::filesystem::exists(t.machine / path); }
  // Survival is judged by the Marker value, not by the key itself, so only entries passed through
  // Mark can be checked this way.
  bool HasKey(const std::string& subkey) {
    return t.registry.ReadText(KeyOf(subkey), "Marker").has_value();
  }
  void Mark(const std::string& subkey) { t.registry.WriteText(KeyOf(subkey), "Marker", "x"); }

  TestLauncher t;
};

TEST_F(OlderInstallationsTest, RemovesOnlyOlderRevisionsOfVersionFiveWithTheirFiles) {
  struct Entry {
    std::string subkey;
    bool removed;
  };
  // The removed flag is the expected outcome. The trailing notes give the reason each name matches
  // or not.
  const Entry entries[] = {
      {"OLMA 5.2 Rev 4102", true},      {"OLMA 5.3 Rev 4435", false},  // this revision
      {"OLMA 4.9 Rev 3980", false},                                    // another major version
      {"olma 5.1 Rev 4001", false},     // the tests tell letter case apart
      {"Foreign OLMA 5.0 Tool", true},  // a substring anywhere counts
      {"OLMA 5.4 Beta 44350", false},   // holds "4435"
      {"Measurement Suite 5.2", false},
  };
  // Each entry gets its own folder (f0, f1, …), so removing one entry cannot touch the files of
  // another. The counter restarts at 0 below to rebuild the same names.
  int folder = 0;
  for (const auto& entry : entries) {
    AddEntry(entry.subkey, "f" + std::to_string(folder++), {"unins.exe", "unins.ini", "keep.txt"});
    Mark(entry.subkey);
  }
  // A value under the product key, checked afterwards to show the removal leaves that key alone.
  t.registry.WriteText(std::string(kProductKey), "Sprache", "EN");

  RemoveOlderInstallations(t.launcher);

  folder = 0;
  for (const auto& entry : entries) {
    const std::string files = "f" + std::to_string(folder++);
    EXPECT_EQ(HasKey(entry.subkey), !entry.removed) << entry.subkey;
    EXPECT_EQ(Exists(files + "/unins.exe"), !entry.removed) << entry.subkey;
    EXPECT_EQ(Exists(files + "/unins.ini"), !entry.removed) << entry.subkey;
    // The extra file survives in every case: only the uninstaller and its .ini next to it are
    // deleted.
    EXPECT_TRUE(Exists(files + "/keep.txt")) << entry.subkey;
  }
  EXPECT_EQ(t.registry.ReadText(kProductKey, "Sprache"), "EN");
  EXPECT_EQ(t.trace().front(), "Installed software:");
  // The row holds an index, the subkey and the uninstaller's path without its extension
  // ("f0/unins"), the base from which both deleted files were found.
  EXPECT_TRUE(t.Traced(" 0 | OLMA 5.2 Rev 4102 | " + t.machine / "f0/unins"));
}

TEST(OlderInstallationsUninstallString, TrimmedQuotedShortOrMissing) {
  struct Case {
    std::optional<std::string> uninstall_string;  // $ stands for the machine folder's path
    bool key_removed;
  };
  // The flag gives whether the entry itself goes. The files go only when the trimmed string names
  // the real uninstaller exactly (see files_go below).
  const Case cases[] = {
      {"  $p/unins.exe  ", true},  // blanks trimmed: the files go too
      {"\"$p/unins.exe\"", true},  // quoted: no file matches, only the entry goes
      {"$p/absent.exe", true},     // files already gone
      {"a.ex", false},             // too short for a base path
      {"", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    // A fresh launcher per case, so files deleted in one case are present again in the next.
    TestLauncher t;
    t.machine.Write("p/unins.exe", "x");
    t.machine.Write("p/unins.ini", "x");
    // A missing value becomes "(none)" only for failure messages and the files_go comparison; it
    // is never written to the registry.
    std::string uninstall = c.uninstall_string.value_or("(none)");
    if (const auto at = uninstall.find('$'); at != std::string::npos) {
      uninstall.replace(at, 1, t.machine / "");
    }
    if (c.uninstall_string) t.registry.WriteText(KeyOf("OLMA 5.1"), "UninstallString", uninstall);
    // The Marker is written even when no UninstallString is, so the key exists in every case and
    // its survival can be checked.
    t.registry.WriteText(KeyOf("OLMA 5.1"), "Marker", "x");

    RemoveOlderInstallations(t.launcher);

    EXPECT_EQ(t.registry.ReadText(KeyOf("OLMA 5.1"), "Marker").has_value(), !c.key_removed)
        << uninstall;
    // Example: the quoted string keeps its quotes after trimming, so it never equals the path and
    // the files stay, though the entry goes. "a.ex" keeps both the key and the files.
    const bool files_go = TrimBlanks(uninstall) == t.machine / "p/unins.exe";
    EXPECT_EQ(std::filesystem::exists(t.machine / "p/unins.exe"), !files_go) << uninstall;
    EXPECT_EQ(std::filesystem::exists(t.machine / "p/unins.ini"), !files_go) << uninstall;
  }
}

TEST_F(OlderInstallationsTest, MoreEntriesThanTheOldTableHeldAreAllRemoved) {
  // 120 matching entries. The key must end up with no subkeys at all, so no count limit may stop
  // the removal early.
  for (int revision = 4000; revision < 4120; ++revision) {
    const std::string subkey = "OLMA 5.2 Rev " + std::to_string(revision);
    AddEntry(subkey, "r" + std::to_string(revision), {"unins.exe"});
  }
  RemoveOlderInstallations(t.launcher);
  EXPECT_TRUE(t.registry.ListSubkeys(kUninstallKey).empty());
  // The last revision written is checked too, so the tail of the list is shown to be handled.
  EXPECT_FALSE(Exists("r4119/unins.exe"));
}

TEST_F(OlderInstallationsTest, WithoutMatchingEntriesOnlyTheHeadingIsTraced) {
  // Only this revision's entry is present: nothing matches, so just the heading is traced and its
  // uninstaller stays.
  AddEntry("OLMA 5.3 Rev 4435", "current", {"unins.exe"});
  RemoveOlderInstallations(t.launcher);
  EXPECT_EQ(t.trace(), std::vector<std::string>{"Installed software:"});
  EXPECT_TRUE(Exists("current/unins.exe"));
}

// A hive with a second view, as 64-bit Windows keeps the entries of 32-bit installers.
class TwoViewRegistry : public MemoryRegistry {
 public:
  // Returns the embedded second hive, so the code under test can reach entries kept in the other
  // view.
  Registry* OtherView() override { return &other; }
  MemoryRegistry other;
};

TEST(OlderInstallationsViews, EntriesOfBothViewsGoEachFromItsOwnView) {
  TestLauncher t;
  TwoViewRegistry views;
  // The launcher is built on the two-view hive so that its registry calls reach both views; the
  // other platform parts come from the test launcher.
  Launcher launcher(Platform{views, t.files, t.ticking, t.shell, t.toolkit, t.sockets, t.processes,
                             t.system_query, t.window_list});
  struct Entry {
    MemoryRegistry* view;
    std::string subkey;
    bool removed;
  };
  // An entry with the same name in both views must go from each, which shows each view is searched
  // and cleaned on its own.
  const Entry entries[] = {
      {&views, "OLMA 5.1 Rev 4001", true},
      {&views.other, "OLMA 5.2 Rev 4102", true},
      {&views.other, "OLMA 5.3 Rev 4435", false},  // this revision, in the other view
      {&views.other, "OLMA 5.1 Rev 4001", true},   // the same name in both views
      {&views.other, "Measurement Suite 5.2", false},
  };
  for (const auto& entry : entries) {
    entry.view->WriteText(KeyOf(entry.subkey), "UninstallString", t.machine / "u/unins.exe");
    entry.view->WriteText(KeyOf(entry.subkey), "Marker", "x");
  }
  // Removed from the main view; the other view's entry of that name names no uninstaller
  // and so stays.
  views.WriteText(KeyOf("OLMA 5.0 Rev 3999"), "UninstallString", t.machine / "u/unins.exe");
  views.other.WriteText(KeyOf("OLMA 5.0 Rev 3999"), "Marker", "x");

  RemoveOlderInstallations(launcher);

  for (const auto& entry : entries) {
    EXPECT_EQ(entry.view->ReadText(KeyOf(entry.subkey), "Marker").has_value(), !entry.removed)
        << entry.subkey << (entry.view == &views ? " (main view)" : " (other view)");
  }
  // The main view's entry named an uninstaller and is removed even though the other view holds a
  // key of the same name.
  EXPECT_FALSE(views.ReadText(KeyOf("OLMA 5.0 Rev 3999"), "UninstallString").has_value());
  EXPECT_TRUE(views.other.ReadText(KeyOf("OLMA 5.0 Rev 3999"), "Marker").has_value());
  // Rows are counted across both views.
  const auto& lines = launcher.trace.lines();
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), " 2 | OLMA 5.2 Rev 4102 | " + t.machine / "u/unins"),
      lines.end());
}

}  // namespace
}  // namespace olma
