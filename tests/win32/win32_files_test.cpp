/*
 * Checks the Windows file layer against the real file system. It covers byte and text-line round
 * trips under names beyond ASCII, replacing a file whole or not at all, work folders in the
 * temporary folder and the clearing of stale ones, folder creation, free-space measurement per
 * drive, the current directory and the program folder. Paths travel as UTF-8 strings and go
 * through Wide before std::filesystem or the Win32 API look at them, so the checks see the same
 * files the layer touched. Each test makes its own TempFolder or work folders and removes what it
 * made.
 */
#include "platform/win32/win32_files.h"

#include "platform/win32/win32_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fakes/temp_folder.h"
#include "platform/win32/win32_text.h"

namespace olma::testing {
namespace {

namespace fs = std::filesystem;

// Wide gives UTF-16, so the filesystem path names the same file as the layer does instead of one
// read through the ANSI code page.
fs::path NativePath(const std::string& utf8) {
  return fs::path(Wide(utf8));
}

// Puts the current directory back when the test is over.
class KeepsCurrentDirectory : public ::testing::Test {
 protected:
  // Runs after every test body, so a failing assertion still puts the directory back.
  ~KeepsCurrentDirectory() override { SetCurrentDirectoryW(saved_.c_str()); }

  // Initialised before the test body runs, so it holds the directory as it was before any test
  // changed it.
  std::wstring saved_ = fs::current_path().wstring();
  Win32Files files_;
  TempFolder folder_;
};

TEST(Win32Files, WritesAndReadsBytesUnderNamesBeyondAscii) {
  Win32Files files;
  TempFolder folder;
  // The name holds two- and three-byte UTF-8 sequences, which only reach the disk intact if they
  // are converted to UTF-16.
  const std::string path = folder /
                           "Pr\xC3\xBC"
                           "fung \xE2\x82\xAC.dat";
  std::string bytes(70000, '\0');
  // The cast keeps i * 31 modulo 256, so the bytes take many values, zeros among them; for example
  // i = 9 gives 279, stored as 23. 70000 bytes is more than 65536, so one call moves more than 64
  // KiB.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  {
    auto writer = files.OpenWrite(path);
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->Write(bytes.data(), bytes.size()));
    EXPECT_TRUE(writer->Close());
    // A second Close must still report success.
    EXPECT_TRUE(writer->Close());
  }
  EXPECT_TRUE(fs::exists(NativePath(path)));
  EXPECT_TRUE(files.FileExists(path));
  EXPECT_TRUE(files.MakeExecutable(path));

  auto reader = files.OpenRead(path);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->Length(), static_cast<std::int64_t>(bytes.size()));
  // The buffer is 10 bytes larger than the file, so Read must return the count it actually read
  // (70000); the surplus 'x' bytes are cut off before the comparison.
  std::string read(bytes.size() + 10, 'x');
  EXPECT_EQ(reader->Read(read.data(), read.size()), bytes.size());
  read.resize(bytes.size());
  EXPECT_EQ(read, bytes);
  // At the end of the file Read gives 0.
  EXPECT_EQ(reader->Read(read.data(), 1), 0u);
  // The reader is released first so that no open handle keeps the file from being removed.
  reader.reset();

  EXPECT_TRUE(files.RemoveFile(path));
  // Once the file is gone, removing it, opening it and making it executable all fail.
  EXPECT_FALSE(files.RemoveFile(path));
  EXPECT_FALSE(files.FileExists(path));
  EXPECT_EQ(files.OpenRead(path), nullptr);
  EXPECT_FALSE(files.MakeExecutable(path));
  // A folder is no file; a file cannot be made in a folder that is missing.
  EXPECT_FALSE(files.FileExists(folder.path()));
  // OpenWrite makes no missing parent folders and returns null instead.
  EXPECT_EQ(files.OpenWrite(folder / "missing\\file.dat"), nullptr);
}

TEST(Win32Files, TextLinesEndInCrLfAndReadWithEitherEnd) {
  Win32Files files;
  TempFolder folder;
  const std::string path = folder / "st.bat";
  // The empty middle line is written as a CRLF of its own.
  ASSERT_TRUE(files.WriteTextLines(path, {"\"C:\\OLMA\\Please_Read.pdf\"", "", "exit"}));
  EXPECT_EQ(ReadFileBytes(path), "\"C:\\OLMA\\Please_Read.pdf\"\r\n\r\nexit\r\n");
  // A successful write leaves no sibling named with .tmp behind.
  EXPECT_FALSE(fs::exists(NativePath(path + ".tmp")));

  // Reading takes CRLF or a bare LF, a last line without an end and empty lines in between; an
  // empty file gives no lines, while a missing file gives nullopt.
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\r\nb\n", {"a", "", "b"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    WriteFileBytes(path, c.bytes);
    EXPECT_EQ(files.ReadTextLines(path), c.lines) << c.bytes;
  }
  EXPECT_EQ(files.ReadTextLines(folder / "missing.txt"), std::nullopt);
}

// A batch file names a medium folder with umlauts, a sharp s and an ampersand: the command
// interpreter finds it.
TEST(Win32Files, TheCommandInterpreterReadsTextLinesWithLettersBeyondAscii) {
  Win32Files files;
  TempFolder folder;
  const std::string medium = folder / "Medium \xC3\xA4 \xC3\x9F &";
  ASSERT_TRUE(files.CreateFolder(medium));
  ASSERT_TRUE(files.WriteTextLines(medium + "\\Please_Read.txt", {"found"}));
  const std::string batch = folder / "st.bat";
  // The folder name contains &, so the path stays quoted for the interpreter to take it as one
  // word.
  ASSERT_TRUE(files.WriteTextLines(batch, {"@type \"" + medium + "\\Please_Read.txt\""}));
  const std::string out = folder / "out.txt";
  // std::system runs the line through cmd /c, which strips an outer pair of quotes, so the whole
  // line gets an extra pair that keeps the quoted batch and output paths intact; exit code 0 means
  // the batch ran.
  ASSERT_EQ(std::system(("\"\"" + batch + "\" > \"" + out + "\"\"").c_str()), 0);
  EXPECT_EQ(ReadFileBytes(out), "found\r\n");
}

TEST(Win32Files, TextLinesReplaceAFileWholeOrNotAtAll) {
  Win32Files files;
  TempFolder folder;
  const std::string path = folder / "install.ini";
  WriteFileBytes(path, "old\r\n");
  ASSERT_TRUE(files.WriteTextLines(path, {"new"}));
  EXPECT_EQ(ReadFileBytes(path), "new\r\n");

  // Open elsewhere without leave to replace it: the old content stays, and nothing is left
  // beside it.
  const HANDLE held = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The write must fail, keep the old content and leave no temporary file.
  EXPECT_FALSE(files.WriteTextLines(path, {"newer"}));
  CloseHandle(held);
  EXPECT_EQ(ReadFileBytes(path), "new\r\n");
  EXPECT_FALSE(fs::exists(NativePath(path + ".tmp")));

  // A missing parent folder makes the write fail.
  EXPECT_FALSE(files.WriteTextLines(folder / "missing\\install.ini", {"x"}));
}

TEST(Win32Files, WorkFoldersAreFreshInTheTemporaryFolderAndGoWhenEmpty) {
  Win32Files files;
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  // A normalised path keeps the trailing backslash GetTempPathW gives, so the checks below append
  // an empty element to each parent before comparing.
  const fs::path temp_folder = fs::path(temp).lexically_normal();

  const auto first = files.MakeWorkFolder();
  const auto second = files.MakeWorkFolder();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  // Two calls in one process must give distinct folders.
  EXPECT_NE(*first, *second);
  for (const std::string& made : {*first, *second}) {
    EXPECT_TRUE(fs::is_directory(NativePath(made))) << made;
    // No trailing backslash, so callers can append "\\" and a name.
    EXPECT_NE(made.back(), '\\') << made;
    EXPECT_EQ(NativePath(made).parent_path() / "", temp_folder) << made;
    // rfind from position 0 tests that the name begins with olma-setup.
    EXPECT_EQ(NativePath(made).filename().string().rfind("olma-setup.", 0), 0u) << made;
  }

  WriteFileBytes(*first + "\\install.exe", "x");
  // A folder that still holds a file is refused and kept; once the file is removed the folder
  // goes, and a further call on the gone folder reports failure.
  EXPECT_FALSE(files.RemoveFolderIfEmpty(*first));
  EXPECT_TRUE(fs::exists(NativePath(*first)));
  EXPECT_TRUE(files.RemoveFile(*first + "\\install.exe"));
  EXPECT_TRUE(files.RemoveFolderIfEmpty(*first));
  EXPECT_TRUE(files.RemoveFolderIfEmpty(*second));
  EXPECT_FALSE(fs::exists(NativePath(*first)));
  EXPECT_FALSE(files.RemoveFolderIfEmpty(*first));
}

// Work folders whose launcher has gone (its mark was let go with its handles) are cleared at
// the next start; the folder of a launcher that runs, and other folders, stay.
TEST(Win32Files, StaleWorkFoldersAreRemovedAndHeldOnesStay) {
  // This Win32Files lives through the whole test, so its folder counts as held.
  Win32Files running;
  const auto held = running.MakeWorkFolder();
  ASSERT_TRUE(held.has_value());
  WriteFileBytes(*held + "\\install.exe", "in use");
  std::string ended;
  {
    Win32Files killed;
    ended = killed.MakeWorkFolder().value();
    // Files are put in it so that the clearing has to remove a folder that is not empty.
    WriteFileBytes(ended + "\\install.exe", "half");
    WriteFileBytes(ended + "\\st.bat", "x");
  }  // its handles go as a killed process's would
  const fs::path temp_folder = NativePath(*held).parent_path();
  // Has the olma-setup. prefix but was never made by MakeWorkFolder, so the clearing must leave it
  // and its file.
  const fs::path similar = temp_folder / "olma-setup.notes";
  fs::create_directories(similar);
  // WriteFileBytes takes UTF-8, so the wide path is turned back with Utf8.
  WriteFileBytes(Utf8((similar / "install.exe").wstring()), "x");

  Win32Files next_start;
  // Returns the paths it removed, in the same form MakeWorkFolder gave them, so they compare equal
  // as strings.
  const auto removed = next_start.RemoveStaleWorkFolders();
  EXPECT_NE(std::find(removed.begin(), removed.end(), ended), removed.end());
  EXPECT_EQ(std::find(removed.begin(), removed.end(), *held), removed.end());
  EXPECT_FALSE(fs::exists(NativePath(ended)));
  EXPECT_TRUE(fs::exists(NativePath(*held + "\\install.exe")));
  EXPECT_TRUE(fs::exists(similar / "install.exe"));
  fs::remove_all(similar);

  // The held folder can go only once its own launcher has removed the file in it.
  EXPECT_TRUE(running.RemoveFile(*held + "\\install.exe"));
  EXPECT_TRUE(running.RemoveFolderIfEmpty(*held));
  EXPECT_FALSE(fs::exists(NativePath(*held)));
}

TEST(Win32Files, CreatingAFolderNeedsItsParentAndFailsWhereOneIsThere) {
  Win32Files files;
  TempFolder folder;
  EXPECT_TRUE(files.CreateFolder(folder / "Morvelia"));
  // A folder that is already there makes a second creation fail.
  EXPECT_FALSE(files.CreateFolder(folder / "Morvelia"));
  // Parents are not created: with missing absent, the call fails.
  EXPECT_FALSE(files.CreateFolder(folder / "missing\\OLMA"));
  EXPECT_TRUE(fs::is_directory(NativePath(folder / "Morvelia")));
}

TEST(Win32Files, FreeSpaceIsThatOfTheFoldersDrive) {
  Win32Files files;
  TempFolder folder;
  ULARGE_INTEGER available{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(Wide(folder.path()).c_str(), &available, nullptr, nullptr));

  const auto here = files.FreeBytesAvailable(folder.path());
  // Neither folder exists; the space is that of the drive they would be on.
  const auto below = files.FreeBytesAvailable(folder / "Morvelia\\OLMA\\");
  ASSERT_TRUE(here.has_value());
  ASSERT_TRUE(below.has_value());
  EXPECT_GT(*here, 0);
  // Other programs write on the same disk meanwhile: the same disk within a margin.
  const auto expected = static_cast<double>(available.QuadPart);
  // The margin is 1% of the free space plus 1e6 bytes; with 50e9 bytes free, a difference of up to
  // 501e6 passes.
  EXPECT_NEAR(static_cast<double>(*here), expected, expected / 100 + 1e6);
  EXPECT_NEAR(static_cast<double>(*below), expected, expected / 100 + 1e6);
}

TEST(Win32Files, FreeSpaceOfADriveThatIsNotThereCannotBeMeasured) {
  Win32Files files;
  const DWORD drives = GetLogicalDrives();
  char missing = 0;
  // Bit n of GetLogicalDrives stands for letter 'A' + n, so Q is bit 16; the first letter from Q
  // to Y without a drive is taken.
  for (char letter = 'Q'; letter <= 'Y' && missing == 0; ++letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) missing = letter;
  }
  if (missing == 0) GTEST_SKIP() << "every drive letter from Q to Y is in use";
  EXPECT_EQ(files.FreeBytesAvailable(std::string(1, missing) + ":\\OLMA\\"), std::nullopt);
}

// "\\" is what an empty product folder setting becomes: on a first installation the current
// drive is the medium, so neither it nor a relative folder names the drive to measure.
TEST(Win32Files, AFolderWithoutADriveIsNotMeasuredButTheSystemDriveIs) {
  Win32Files files;
  // None of these begins with a drive letter, so each gives nullopt instead of the space of the
  // current drive.
  for (const std::string folder : {"\\", "", "OLMA\\", "\\OLMA\\"}) {
    EXPECT_EQ(files.FreeBytesAvailable(folder), std::nullopt) << folder;
  }
  wchar_t windows[MAX_PATH + 1] = {};
  ASSERT_GT(GetSystemWindowsDirectoryW(windows, MAX_PATH + 1), 0u);
  // The first two characters of the Windows folder are its drive, such as C:, and the backslash
  // makes it the drive's root.
  const std::wstring root = std::wstring(windows, 2) + L"\\";
  ULARGE_INTEGER available{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr));
  const auto system = files.FreeBytesOnSystemDrive();
  ASSERT_TRUE(system.has_value());
  const auto expected = static_cast<double>(available.QuadPart);
  EXPECT_NEAR(static_cast<double>(*system), expected, expected / 100 + 1e6);
}

TEST_F(KeepsCurrentDirectory, CurrentDirectoryHasNoTrailingSeparatorButADrivesRootKeepsIt) {
  ASSERT_TRUE(SetCurrentDirectoryW(Wide(folder_.path()).c_str()));
  // Compared as paths, since CurrentDirectory gives UTF-8 and the folder's own string may be
  // spelled differently.
  EXPECT_EQ(fs::path(Wide(files_.CurrentDirectory())), fs::path(Wide(folder_.path())));
  EXPECT_NE(files_.CurrentDirectory().back(), '\\');

  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
  // The root keeps its backslash; "C:" alone would mean the drive's current folder.
  EXPECT_EQ(files_.CurrentDirectory(), "C:\\");
}

TEST_F(KeepsCurrentDirectory, MeasuringAnotherDriveLeavesTheCurrentFolderAsItWas) {
  wchar_t system[MAX_PATH + 1] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH + 1), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(Wide(folder_.path()).c_str()));
  const char folder_drive = files_.CurrentDirectory().front();
  // Any other drive that can be measured: the system's own, else the first other one.
  char other = static_cast<char>(system[0]);
  ULARGE_INTEGER available{};
  for (char letter = 'A'; letter <= 'Z' && other == folder_drive; ++letter) {
    const std::wstring root = std::wstring(1, static_cast<wchar_t>(letter)) + L":\\";
    if (letter != folder_drive && GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) {
      other = letter;
    }
  }
  if (other == folder_drive) GTEST_SKIP() << "only one drive";

  const std::string before = files_.CurrentDirectory();
  EXPECT_TRUE(files_.FreeBytesAvailable(std::string(1, other) + ":\\any\\folder\\").has_value());
  EXPECT_TRUE(files_.FreeBytesOnSystemDrive().has_value());
  // The current directory must read the same after measuring the other drive and the system drive.
  EXPECT_EQ(files_.CurrentDirectory(), before);
}

TEST(Win32Files, TheProgramFolderHoldsTheRunningProgram) {
  Win32Files files;
  wchar_t module[MAX_PATH + 1] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, module, MAX_PATH + 1), 0u);
  const std::string folder = files.ProgramFolder();
  EXPECT_EQ(fs::path(Wide(folder)), fs::path(module).parent_path());
  // The running test program is olma_tests.exe, so it must be found in that folder.
  EXPECT_TRUE(files.FileExists(folder + "\\olma_tests.exe"));
}

}  // namespace
}  // namespace olma::testing
