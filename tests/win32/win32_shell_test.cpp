#include "platform/win32/win32_shell.h"

#include "platform/win32/win32_api.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/temp_folder.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_text.h"
#include "win32/test_child.h"

namespace olma::testing {
namespace {

TEST(Win32Shell, TheCommonApplicationDataFolderIsTheSystemsProgramData) {
  Win32Shell shell;
  const auto folder = shell.CommonAppDataFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(std::filesystem::is_directory(Wide(*folder))) << *folder;
  EXPECT_NE(folder->back(), '\\') << *folder;
  // The system names the same folder to every program in its environment.
  wchar_t expected[MAX_PATH + 1] = {};
  const DWORD length = GetEnvironmentVariableW(L"ProgramData", expected, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) GTEST_SKIP() << "no ProgramData in the environment";
  EXPECT_EQ(CompareStringOrdinal(Wide(*folder).c_str(), -1, expected, -1, TRUE), CSTR_EQUAL)
      << *folder;
}

TEST(Win32Shell, OpeningADocumentStartsItsProgramWithoutWaiting) {
  Win32Shell shell;
  TempFolder folder;
  EXPECT_FALSE(shell.OpenDocument(folder / "missing.pdf"));

  // A program is its own document's program: it runs, and the call does not wait for it.
  const std::string release = folder / "release";
  const std::string batch = folder / "open me.bat";
  WriteFileBytes(batch, "@echo off\r\n" + Quoted(TestChildPath()) + " --wait-for " +
                            Quoted(release) + " --record " + Quoted(folder / "opened") + "\r\n");
  ASSERT_TRUE(shell.OpenDocument(batch));
  WriteFileBytes(release, "");
  Win32Clock clock;
  const std::int64_t give_up = clock.TickMs() + 20000;
  while (ReadFileBytes(folder / "opened").empty() && clock.TickMs() < give_up) Sleep(20);
  EXPECT_NE(ReadFileBytes(folder / "opened").find("--record"), std::string::npos);
  // Ended: the folder can go.
  while (!DeleteFileW(Wide(folder / "opened").c_str()) && clock.TickMs() < give_up) Sleep(20);
}

}  // namespace
}  // namespace olma::testing
