#include <gtest/gtest.h>

#include "platform/posix/posix_files.h"
#include "process_test_support.h"

namespace olma {
namespace {

using test_support::TestFolder;

TEST(PosixFiles, FreeSpaceOfThePathsNearestExistingFolder) {
  TestFolder folder;
  PosixFiles files;
  const auto here = files.FreeBytesAvailable(folder.path());
  ASSERT_TRUE(here.has_value());
  EXPECT_GT(*here, 0);
  // Not yet there: measured where it would be made.
  EXPECT_TRUE(files.FreeBytesAvailable(folder.path() + "/OLMA/5/").has_value());
  // /proc holds no free space at all: the answer comes from that file system, not from ours.
  EXPECT_EQ(files.FreeBytesAvailable("/proc/no/such/folder/"), 0);
  const std::string file = folder.WriteFile("plain", "x");
  EXPECT_TRUE(files.FreeBytesAvailable(file + "/below/a/file").has_value());
}

// An empty product folder setting, the root alone or a relative folder (which would be on the
// medium) names no drive: the system's stands in, the file system of the machine folder.
TEST(PosixFiles, AFolderThatNamesNoDriveIsNotMeasuredButTheSystemDriveIs) {
  PosixFiles files("/proc/olma/machine");
  for (const std::string folder : {"", "/", "relative/not/there/", "./"}) {
    EXPECT_EQ(files.FreeBytesAvailable(folder), std::nullopt) << folder;
  }
  EXPECT_EQ(files.FreeBytesOnSystemDrive(), 0);
  TestFolder folder;
  EXPECT_GT(PosixFiles(folder.path() + "/machine").FreeBytesOnSystemDrive().value_or(0), 0);
}

}  // namespace
}  // namespace olma
