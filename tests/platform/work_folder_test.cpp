#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/posix/posix_files.h"
#include "process_test_support.h"

namespace olma {
namespace {

using test_support::TestFolder;

// Sets or unsets TMPDIR for one test and puts the old value back.
class TmpdirOverride {
 public:
  explicit TmpdirOverride(const char* value) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    if (value) {
      setenv("TMPDIR", value, 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  ~TmpdirOverride() {
    if (old_) {
      setenv("TMPDIR", old_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  TmpdirOverride(const TmpdirOverride&) = delete;
  TmpdirOverride& operator=(const TmpdirOverride&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(WorkFolder, FreshPrivateFolderUnderTmpdirElseTmp) {
  const TestFolder parent;
  const std::string with_slash = parent.path() + "/";
  const std::string missing = parent.PathOf("missing");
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
    const TmpdirOverride tmpdir(c.tmpdir);
    PosixFiles files;
    const auto first = files.MakeWorkFolder();
    const auto second = files.MakeWorkFolder();
    ASSERT_TRUE(first && second) << (c.tmpdir ? c.tmpdir : "(unset)");
    EXPECT_NE(*first, *second);
    EXPECT_EQ(std::filesystem::path(*first).parent_path(), c.expected_parent) << *first;
    struct stat info {};
    ASSERT_EQ(stat(first->c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u) << *first;
    EXPECT_TRUE(files.RemoveFolderIfEmpty(*first));
    EXPECT_TRUE(files.RemoveFolderIfEmpty(*second));
  }
}

TEST(WorkFolder, RemovedOnlyWhenEmpty) {
  const TmpdirOverride tmpdir(nullptr);
  PosixFiles files;
  const auto folder = files.MakeWorkFolder();
  ASSERT_TRUE(folder);
  std::ofstream(*folder + "/st.bat") << "x\n";

  EXPECT_FALSE(files.RemoveFolderIfEmpty(*folder));
  EXPECT_TRUE(std::filesystem::exists(*folder + "/st.bat"));

  std::filesystem::remove(*folder + "/st.bat");
  EXPECT_TRUE(files.RemoveFolderIfEmpty(*folder));
  EXPECT_FALSE(std::filesystem::exists(*folder));
  EXPECT_FALSE(files.RemoveFolderIfEmpty(*folder));
}

}  // namespace
}  // namespace olma
