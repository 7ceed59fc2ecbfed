/*
 * Tests how PosixFiles makes and removes work folders. A folder is made under TMPDIR, or under
 * /tmp when TMPDIR is unset, empty or missing, with mode 0700 and a name built from the process
 * id. A folder is removed only when it is empty. Stale folders are cleared when their name matches
 * the pattern and no live PosixFiles holds them. TmpdirOverride sets the environment for each
 * case, and TestFolder gives each test its own parent folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/posix/posix_files.h"
#include "process_test_support.h"

namespace olma {
namespace {

using test_support::TestFolder;

// Sets or unsets TMPDIR for one test and puts the old value back.
class TmpdirOverride {
 public:
  // The old value is copied before setenv or unsetenv, because getenv's pointer may not stay valid
  // after the environment changes.
  explicit TmpdirOverride(const char* value) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    if (value) {
      setenv("TMPDIR", value, 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // Restores exactly the state found: the old value is set again, or TMPDIR is unset again if it
  // had none.
  ~TmpdirOverride() {
    if (old_) {
      setenv("TMPDIR", old_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // Copying is deleted so that only one object restores the old value.
  TmpdirOverride(const TmpdirOverride&) = delete;
  TmpdirOverride& operator=(const TmpdirOverride&) = delete;

 private:
  // Empty when TMPDIR was unset at construction.
  std::optional<std::string> old_;
};

// The c_str pointers in cases stay valid because parent, with_slash and missing outlive the loop.
TEST(WorkFolder, FreshPrivateFolderUnderTmpdirElseTmp) {
  const TestFolder parent;
  const std::string with_slash = parent.path() + "/";
  const std::string missing = parent.PathOf("missing");
  // A trailing slash in TMPDIR still gives parent itself as the parent folder. An empty TMPDIR and
  // a TMPDIR naming a missing folder both fall back to /tmp, as an unset one does.
  struct Case {
    const char* tmpdir;
    std::string expected_parent;
  } cases[] = {
      {parent.path().c_str(), parent.path()},
      {with_slash.c_str(), parent.path()},
      {nullptr, "/tmp"},
      {"", "/tmp"},
      {missing.c_str(), "/tmp"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so TMPDIR is put back after each case before the next one sets it.
    const TmpdirOverride tmpdir(c.tmpdir);
    PosixFiles files;
    const auto first = files.MakeWorkFolder();
    const auto second = files.MakeWorkFolder();
    ASSERT_TRUE(first && second) << (c.tmpdir ? c.tmpdir : "(unset)");
    // Two calls on one object must give two different folders.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(std::filesystem::path(*first).parent_path(), c.expected_parent) << *first;
    struct stat info {};
    ASSERT_EQ(stat(first->c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so any of them set would also
    // fail the 0700 check.
    EXPECT_EQ(info.st_mode & 07777, 0700u) << *first;
    // Both folders are removed, so no case leaves anything behind in /tmp.
    EXPECT_TRUE(files.RemoveFolderIfEmpty(*first));
    EXPECT_TRUE(files.RemoveFolderIfEmpty(*second));
  }
}

TEST(WorkFolder, RemovedOnlyWhenEmpty) {
  const TmpdirOverride tmpdir(nullptr);
  PosixFiles files;
  const auto folder = files.MakeWorkFolder();
  ASSERT_TRUE(folder);
  // One file is enough to make the folder non-empty.
  std::ofstream(*folder + "/st.bat") << "x\n";

  EXPECT_FALSE(files.RemoveFolderIfEmpty(*folder));
  EXPECT_TRUE(std::filesystem::exists(*folder + "/st.bat"));

  std::filesystem::remove(*folder + "/st.bat");
  EXPECT_TRUE(files.RemoveFolderIfEmpty(*folder));
  EXPECT_FALSE(std::filesystem::exists(*folder));
  // Removing a folder that is no longer there returns false.
  EXPECT_FALSE(files.RemoveFolderIfEmpty(*folder));
}

// Only this user's work folders whose process has gone are cleared: folders still held by a
// running launcher, other folders, files and links of similar names stay as they are.
TEST(WorkFolder, StaleFoldersOfEndedRunsAreRemoved) {
  namespace fs = std::filesystem;
  const TestFolder parent;
  const TmpdirOverride tmpdir(parent.path().c_str());
  // Folders made by hand get owner-only permissions, the same mode MakeWorkFolder uses, so they
  // differ from real work folders only in who holds them.
  auto make = [](const std::string& path, const std::vector<std::string>& files) {
    fs::create_directories(path);
    fs::permissions(path, fs::perms::owner_all);
    for (const auto& file : files) std::ofstream(path + "/" + file) << "x";
  };

  PosixFiles running;
  const auto held = running.MakeWorkFolder();
  ASSERT_TRUE(held);
  std::ofstream(*held + "/install.exe") << "in use";
  std::string ended;
  {
    PosixFiles killed;
    ended = killed.MakeWorkFolder().value();
    std::ofstream(ended + "/install.exe") << "half";
    std::ofstream(ended + "/install.exe.part") << "ha";
    std::ofstream(ended + "/st.bat") << "x";
  }  // its lock goes as a killed process's would
  // The name fits the pattern, with a process id, a dash and six characters, but no PosixFiles
  // object holds this folder.
  const std::string unlocked = parent.PathOf("olma-setup.4711-aB3dE9");
  make(unlocked, {"install.exe"});
  // Only the loose file at its top is cleared. The subfolder with its data stays, so this folder
  // is not among those reported as removed.
  const std::string with_subfolder = parent.PathOf("olma-setup.4712-zzzzzz");
  make(with_subfolder + "/keep", {"data"});
  std::ofstream(with_subfolder + "/install.exe") << "x";
  const std::string outside = parent.PathOf("outside");
  make(outside, {"precious"});
  // A link whose name fits the pattern must not be followed into the folder it points at.
  fs::create_directory_symlink(outside, parent.PathOf("olma-setup.4713-linked"));
  // A plain file with a fitting name is not a folder, so it is left alone.
  std::ofstream(parent.PathOf("olma-setup.4714-afile1")) << "x";
  // Each name breaks the pattern in one way: no id, an empty id, five characters after the dash, a
  // non-digit in the id, or no dot.
  for (const char* other : {"olma-setup.abcdef", "olma-setup.-abcdef", "olma-setup.12-abcde",
                            "olma-setup.x1-abcdef", "olma-setupX12-abcdef", "other"}) {
    make(parent.PathOf(other), {"install.exe"});
  }

  PosixFiles next_start;
  auto removed = next_start.RemoveStaleWorkFolders();
  // /tmp is looked at too, where other ended runs may have left theirs.
  std::erase_if(removed,
                [&](const std::string& path) { return !path.starts_with(parent.path() + "/"); });
  std::sort(removed.begin(), removed.end());
  // Only ended and unlocked are both unheld and emptied completely.
  std::vector<std::string> expected = {ended, unlocked};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);

  EXPECT_TRUE(fs::exists(*held + "/install.exe"));
  EXPECT_FALSE(fs::exists(with_subfolder + "/install.exe"));
  EXPECT_TRUE(fs::exists(with_subfolder + "/keep/data"));
  EXPECT_TRUE(fs::exists(outside + "/precious"));
  EXPECT_TRUE(fs::is_symlink(parent.PathOf("olma-setup.4713-linked")));
  EXPECT_TRUE(fs::exists(parent.PathOf("olma-setup.4714-afile1")));
  for (const char* other : {"olma-setup.abcdef", "olma-setup.-abcdef", "olma-setup.12-abcde",
                            "olma-setup.x1-abcdef", "olma-setupX12-abcdef", "other"}) {
    EXPECT_TRUE(fs::exists(parent.PathOf(other) + "/install.exe")) << other;
  }
  // The running launcher's own object leaves its folder alone too, and removes it at its end.
  const auto removed_by_itself = running.RemoveStaleWorkFolders();
  EXPECT_EQ(std::count(removed_by_itself.begin(), removed_by_itself.end(), *held), 0);
  fs::remove(*held + "/install.exe");
  EXPECT_TRUE(running.RemoveFolderIfEmpty(*held));
}

// A work folder is named for its process and this user alone can enter it; made while
// another launcher clears stale folders, it is still fresh and held.
TEST(WorkFolder, NamedForItsProcessAndHeldAtOnce) {
  const TestFolder parent;
  const TmpdirOverride tmpdir(parent.path().c_str());
  PosixFiles files;
  const auto folder = files.MakeWorkFolder();
  ASSERT_TRUE(folder);
  const std::string name = std::filesystem::path(*folder).filename().string();
  // The expected name is the prefix followed by exactly six characters.
  const std::string prefix = "olma-setup." + std::to_string(getpid()) + "-";
  EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
  EXPECT_EQ(name.size(), prefix.size() + 6) << name;
  PosixFiles other_launcher;
  // The folder is held from the moment it is made, so a second object clearing stale folders
  // leaves it in place.
  const auto removed = other_launcher.RemoveStaleWorkFolders();
  EXPECT_EQ(std::count(removed.begin(), removed.end(), *folder), 0);
  EXPECT_TRUE(std::filesystem::exists(*folder));
  EXPECT_TRUE(files.RemoveFolderIfEmpty(*folder));
}

}  // namespace
}  // namespace olma
