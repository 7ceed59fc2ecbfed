/*
 * Tests RegistryStore, which keeps the machine hive as a .reg file on disk, against real files,
 * processes and threads. The fixture builds stores on path_ and collects every line the store
 * reports, so tests can check that a failure is reported exactly once. Tests cover the exact bytes
 * written, keeping unknown content and the file mode on rewrite, refusing damaged files and values
 * a line cannot hold, writing through a .tmp file, and a .lock file that stops writes but not
 * reads while it is held elsewhere.
 */
#include "platform/posix/registry_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "fakes/temp_folder.h"
#include "platform/posix/file_lock.h"
#include "platform/posix/reg_file_format.h"
#include "platform/posix/reg_hive.h"

namespace olma {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

using namespace std::chrono_literals;

const std::string kSystemKey = "SOFTWARE\\Morvelia\\OLMA\\System";

class RegistryStoreTest : public ::testing::Test {
 protected:
  // Each call makes a new store on the current path_, so a test may change path_ first. lock_wait
  // is how long a write may wait for the lock file.
  RegistryStore Store(std::chrono::milliseconds lock_wait = RegistryStore::kDefaultLockWait) {
    return RegistryStore(
        path_, [this](const std::string& line) { reports_.push_back(line); }, lock_wait);
  }

  bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  TempFolder folder_;
  std::string path_ = folder_.path() + "/HKLM.reg";
  std::vector<std::string> reports_;
};

// Runs body in a child process and gives its exit status (-1 when it did not exit).
int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  // The child leaves through _exit, so atexit handlers and static destructors inherited from the
  // test process do not run twice. A child ended by a signal yields -1.
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Missing parent folders are made on the first write. Writing Timeout_DSP_Std again replaces it
// where it stands, so it stays second. 4294967295, the largest uint32, is written as ffffffff and
// read back as decimal text. Backslashes in text are doubled in the file.
TEST_F(RegistryStoreTest, NewStoreInMissingFoldersReadsBackWhatWasWritten) {
  path_ = folder_.path() + "/state/olma-setup/machine/HKLM.reg";
  RegistryStore store = Store();
  EXPECT_EQ(store.ReadText(kSystemKey, "Sprache"), std::nullopt);

  EXPECT_TRUE(store.WriteText(kSystemKey, "Sprache", "GE"));
  EXPECT_TRUE(store.WriteNumber(kSystemKey, "Timeout_DSP_Std", 640000));
  EXPECT_TRUE(store.WriteText(kSystemKey, "Prog_Path", "C:\\Programme\\OLMA\\"));
  EXPECT_TRUE(store.WriteNumber(kSystemKey, "Timeout_DSP_Std", 4294967295u));

  EXPECT_EQ(ReadFileBytes(path_),
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n"
            "\"Sprache\"=\"GE\"\r\n"
            "\"Timeout_DSP_Std\"=dword:ffffffff\r\n"
            "\"Prog_Path\"=\"C:\\\\Programme\\\\OLMA\\\\\"\r\n"
            "\r\n");
  EXPECT_EQ(store.ReadText(kSystemKey, "sprache"), "GE");
  EXPECT_EQ(store.ReadText(kSystemKey, "Timeout_DSP_Std"), "4294967295");
  EXPECT_EQ(store.ReadText(kSystemKey, "Prog_Path"), "C:\\Programme\\OLMA\\");
  // A successful write leaves no temporary file behind.
  EXPECT_FALSE(Exists(path_ + ".tmp"));
  EXPECT_TRUE(reports_.empty());
}

// The file has a UTF-8 byte order mark and bare LF ends; a rewrite keeps both, along with the
// comment, the hex(7) value and the section of another hive.
TEST_F(RegistryStoreTest, RewriteKeepsByteOrderMarkLineEndsAndWhatItDoesNotKnow) {
  const std::string before =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n"
      "\n"
      "; kept\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\n"
      "\"Sprache\"=\"GE\"\n"
      "\"Multi\"=hex(7):41,00,00,00,\\\n"
      "  00,00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Kept]\n"
      "\"x\"=dword:00000001\n";
  WriteFileBytes(path_, before);
  // A mode other than the usual one, checked at the end to survive the rewrite.
  chmod(path_.c_str(), 0640);
  RegistryStore store = Store();

  // A value kind the store does not read reads as absent but stays in the file.
  EXPECT_EQ(store.ReadText(kSystemKey, "Multi"), std::nullopt);
  EXPECT_TRUE(store.WriteText("software\\morvelia\\olma\\system", "SPRACHE", "EN"));
  // The new value goes after the hex list's continuation line and before the blank line.
  EXPECT_TRUE(store.WriteNumber(kSystemKey, "Win_Version", 10));

  EXPECT_EQ(ReadFileBytes(path_),
            "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n"
            "\n"
            "; kept\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\n"
            "\"Sprache\"=\"EN\"\n"
            "\"Multi\"=hex(7):41,00,00,00,\\\n"
            "  00,00\n"
            "\"Win_Version\"=dword:0000000a\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Kept]\n"
            "\"x\"=dword:00000001\n");
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// The Sub write uses other case and falls under the existing key, so two names are listed; a
// listed name joined to the parent path reads and deletes that key.
TEST_F(RegistryStoreTest, SubkeysAreListedReadAndDeleted) {
  const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  RegistryStore store = Store();
  ASSERT_TRUE(
      store.WriteText(uninstall + "\\OLMA 5.2 Rev 4102", "UninstallString", "C:\\P\\unins.exe"));
  ASSERT_TRUE(
      store.WriteText(uninstall + "\\OLMA 5.3 Rev 4435", "UninstallString", "C:\\Q\\unins.exe"));
  ASSERT_TRUE(store.WriteText(uninstall + "\\olma 5.2 rev 4102\\Sub", "x", "y"));

  const auto subkeys = store.ListSubkeys(uninstall);
  ASSERT_EQ(subkeys, (std::vector<std::string>{"OLMA 5.2 Rev 4102", "OLMA 5.3 Rev 4435"}));
  EXPECT_EQ(store.ReadText(uninstall + "\\" + subkeys[0], "UninstallString"), "C:\\P\\unins.exe");

  EXPECT_TRUE(store.DeleteKey(uninstall + "\\" + subkeys[0]));
  EXPECT_EQ(store.ListSubkeys(uninstall), (std::vector<std::string>{"OLMA 5.3 Rev 4435"}));
  EXPECT_EQ(store.ReadText(uninstall + "\\OLMA 5.2 Rev 4102\\Sub", "x"), std::nullopt);

  // A delete that fails must not rewrite the file, so the bytes are compared before and after.
  const std::string after = ReadFileBytes(path_);
  EXPECT_FALSE(store.DeleteKey(uninstall + "\\OLMA 5.2 Rev 4102"));
  EXPECT_FALSE(store.DeleteKey(""));
  EXPECT_EQ(ReadFileBytes(path_), after);
}

// Each file fails to parse: an unterminated string, text stored as UTF-16, and a missing header
// line. Reads give nothing, writes and deletes fail, the file stays byte for byte, and the one
// report names the path and a line.
TEST_F(RegistryStoreTest, DamagedStoreIsReportedOnceAndNeverTouched) {
  const std::string damaged[] = {
      "Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\"
      "System]\r\n\"Prog_Path\"=\"C:\\OLMA\\\"\r\n",
      std::string("\xFF\xFEW\0i\0n\0", 8),
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n\"Sprache\"=\"GE\"\r\n",
  };
  for (const auto& content : damaged) {
    WriteFileBytes(path_, content);
    // Reports are counted separately for each damaged file.
    reports_.clear();
    RegistryStore store = Store();

    EXPECT_EQ(store.ReadText(kSystemKey, "Sprache"), std::nullopt);
    EXPECT_TRUE(store.ListSubkeys("SOFTWARE").empty());
    EXPECT_FALSE(store.WriteText(kSystemKey, "Sprache", "EN"));
    EXPECT_FALSE(store.WriteNumber(kSystemKey, "Win_Version", 10));
    EXPECT_FALSE(store.DeleteKey(kSystemKey));

    EXPECT_EQ(ReadFileBytes(path_), content);
    EXPECT_FALSE(Exists(path_ + ".tmp"));
    // Five failing calls give a single report, so the report is not repeated on each call while
    // the damage lasts.
    ASSERT_EQ(reports_.size(), 1u) << content;
    EXPECT_NE(reports_[0].find(path_ + " line "), std::string::npos) << reports_[0];

    // Mended by hand, the store works again; damaged anew, it is reported anew.
    WriteFileBytes(path_, "Windows Registry Editor Version 5.00\r\n");
    // The same store object sees the hand edit, so it reads the file again rather than keeping its
    // first view.
    EXPECT_TRUE(store.WriteText(kSystemKey, "Sprache", "EN"));
    WriteFileBytes(path_, content);
    EXPECT_EQ(store.ReadText(kSystemKey, "Sprache"), std::nullopt);
    EXPECT_EQ(reports_.size(), 2u);
  }
}

// Text that would break the line format is refused before anything is written: line breaks in
// values, names or keys, an embedded NUL, and key paths with an empty part. Each refusal is
// reported once, and the file keeps its earlier content.
TEST_F(RegistryStoreTest, RefusesWhatALineCannotHold) {
  RegistryStore store = Store();
  ASSERT_TRUE(store.WriteText(kSystemKey, "Sprache", "GE"));
  const std::string before = ReadFileBytes(path_);
  struct Case {
    std::string key;
    std::string name;
    std::string text;
  } cases[] = {
      {kSystemKey, "IP", "10.0.0.1\r\n[HKEY_LOCAL_MACHINE\\Injected]"},
      {kSystemKey, "Bad\nName", "x"},
      {kSystemKey + "]\n[X", "IP", "x"},
      {kSystemKey, "IP", std::string("a\0b", 3)},
      {"SOFTWARE\\\\Morvelia", "IP", "x"},
      {"\\SOFTWARE", "IP", "x"},
  };
  for (const auto& c : cases) {
    reports_.clear();
    EXPECT_FALSE(store.WriteText(c.key, c.name, c.text)) << c.key << " " << c.name;
    EXPECT_EQ(reports_.size(), 1u) << c.key << " " << c.name;
  }
  EXPECT_EQ(ReadFileBytes(path_), before);
}

// Each case blocks a different step of a first write: reading the store, making its folder, taking
// the lock file, or putting the temporary file in place. The report names the step that failed,
// and no regular file appears at path_.
TEST_F(RegistryStoreTest, StoreThatCannotBeReadOrWrittenIsReported) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string report_part;
  } cases[] = {
      {"store is a folder", [&] { std::filesystem::create_directories(path_ + "/x"); },
       "cannot be read"},
      {"machine folder cannot be made",
       [&] {
         // A plain file where a folder is needed makes creating the parent folders fail.
         WriteFileBytes(folder_.path() + "/file", "");
         path_ = folder_.path() + "/file/machine/HKLM.reg";
       },
       "cannot be written"},
      {"lock file is a folder", [&] { std::filesystem::create_directories(path_ + ".lock/x"); },
       "lock"},
      {"temporary file cannot replace a folder",
       [&] { std::filesystem::create_directories(path_ + ".tmp/x"); }, "cannot be written"},
  };
  for (const auto& c : cases) {
    // Each case starts from the default path, with no store, lock or temporary file left over from
    // the case before.
    path_ = folder_.path() + "/HKLM.reg";
    for (const auto* suffix : {"", ".lock", ".tmp"}) std::filesystem::remove_all(path_ + suffix);
    reports_.clear();
    c.arrange();
    RegistryStore store = Store();
    EXPECT_FALSE(store.WriteText(kSystemKey, "Sprache", "GE")) << c.name;
    ASSERT_EQ(reports_.size(), 1u) << c.name;
    EXPECT_NE(reports_[0].find(c.report_part), std::string::npos) << c.name << ": " << reports_[0];
    EXPECT_FALSE(std::filesystem::is_regular_file(path_)) << c.name;
  }
}

// A zero-byte file counts as an empty store, not a damaged one: no report, and the first write
// succeeds.
TEST_F(RegistryStoreTest, EmptyFileIsAnEmptyStore) {
  WriteFileBytes(path_, "");
  RegistryStore store = Store();
  EXPECT_EQ(store.ReadText(kSystemKey, "Sprache"), std::nullopt);
  EXPECT_TRUE(store.WriteText(kSystemKey, "Sprache", "GE"));
  EXPECT_EQ(store.ReadText(kSystemKey, "Sprache"), "GE");
  EXPECT_TRUE(reports_.empty());
}

// A leftover .tmp file does not block the next write; it is gone afterwards, and values from
// before are kept.
TEST_F(RegistryStoreTest, LeftoverTemporaryFileIsReplaced) {
  RegistryStore store = Store();
  ASSERT_TRUE(store.WriteText(kSystemKey, "Sprache", "GE"));
  WriteFileBytes(path_ + ".tmp", "half a store from a crash");
  EXPECT_TRUE(store.WriteText(kSystemKey, "IP", "10.0.0.7"));
  EXPECT_FALSE(Exists(path_ + ".tmp"));
  EXPECT_EQ(store.ReadText(kSystemKey, "Sprache"), "GE");
  EXPECT_EQ(store.ReadText(kSystemKey, "IP"), "10.0.0.7");
}

TEST_F(RegistryStoreTest, FailedWriteLeavesTheOldStore) {
  RegistryStore store = Store();
  ASSERT_TRUE(store.WriteText(kSystemKey, "Sprache", "GE"));
  const std::string before = ReadFileBytes(path_);
  // The new store cannot be written out in full: a file size limit stops it half way.
  const int status = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{before.size(), before.size()};
    setrlimit(RLIMIT_FSIZE, &limit);
    return store.WriteText(kSystemKey, "Prog_Path", std::string(200, 'x')) ? 1 : 0;
  });
  EXPECT_EQ(status, 0);
  // The old store is untouched, and the partial temporary file was removed.
  EXPECT_EQ(ReadFileBytes(path_), before);
  EXPECT_FALSE(Exists(path_ + ".tmp"));
}

// The lock is taken directly on the store's .lock path, as another process would take it. With a
// 50 ms wait the write gives up and reports, while a read still works. Once the lock leaves scope,
// writing works again.
TEST_F(RegistryStoreTest, LockHeldElsewhereStopsWritesButNotReads) {
  RegistryStore store = Store(50ms);
  ASSERT_TRUE(store.WriteText(kSystemKey, "Sprache", "GE"));
  const std::string before = ReadFileBytes(path_);
  {
    std::string error;
    const auto held = FileLock::Take(path_ + ".lock", 0ms, error);
    ASSERT_TRUE(held) << error;
    EXPECT_FALSE(store.WriteText(kSystemKey, "Sprache", "EN"));
    EXPECT_EQ(store.ReadText(kSystemKey, "Sprache"), "GE");
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("lock"), std::string::npos) << reports_[0];
    EXPECT_EQ(ReadFileBytes(path_), before);
  }
  EXPECT_TRUE(store.WriteText(kSystemKey, "Sprache", "EN"));
  EXPECT_EQ(store.ReadText(kSystemKey, "Sprache"), "EN");
}

// Writers side by side, each with its own store object: every value of every writer arrives.
TEST_F(RegistryStoreTest, ConcurrentWritersLoseNothing) {
  // Every writer adds its own distinct names to the same key. A writer that saved a copy read
  // before another writer's save would drop that writer's names, which the final check would
  // catch.
  constexpr int kWriters = 4;
  constexpr int kValuesEach = 30;
  const auto write_all = [&](int writer) {
    // Each writer has its own store with no report callback, as a separate program would.
    RegistryStore store(path_, nullptr);
    bool all = true;
    for (int i = 0; i < kValuesEach; ++i) {
      all &= store.WriteNumber(kSystemKey, "W" + std::to_string(writer) + "_" + std::to_string(i),
                               static_cast<std::uint32_t>(i));
    }
    return all;
  };
  struct Runner {
    std::string name;
    std::function<void()> run;
  } runners[] = {
      {"processes",
       [&] {
         std::vector<pid_t> children;
         for (int w = 0; w < kWriters; ++w) {
           const pid_t child = fork();
           // The child exits 0 only if every one of its writes succeeded.
           if (child == 0) _exit(write_all(w) ? 0 : 1);
           children.push_back(child);
         }
         for (const pid_t child : children) {
           int status = 0;
           waitpid(child, &status, 0);
           EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
         }
       }},
      {"threads",
       [&] {
         std::vector<std::thread> threads;
         for (int w = 0; w < kWriters; ++w) {
           threads.emplace_back([&, w] { EXPECT_TRUE(write_all(w)); });
         }
         for (auto& thread : threads) thread.join();
       }},
  };
  for (const auto& runner : runners) {
    // Each runner starts with no store file.
    std::filesystem::remove(path_);
    runner.run();
    // The fixture's store must read every value and report nothing, so the file written by all
    // writers still parses.
    RegistryStore store = Store();
    for (int w = 0; w < kWriters; ++w) {
      for (int i = 0; i < kValuesEach; ++i) {
        const std::string name = "W" + std::to_string(w) + "_" + std::to_string(i);
        EXPECT_EQ(store.ReadText(kSystemKey, name), std::to_string(i))
            << runner.name << " " << name;
      }
    }
    EXPECT_TRUE(reports_.empty()) << runner.name;
  }
}

// A writer killed at any moment leaves a whole store: the values it wrote, in order, up to
// some point, and nothing half written.
TEST_F(RegistryStoreTest, WriterKilledMidWayLeavesAWholeStore) {
  // The child writes V0, V1 and so on without end. The parent waits until V25 is visible or 20 s
  // pass, kills the child, then checks that the file parses and holds an unbroken run starting at
  // V0 of at least 26 values and no other values.
  const pid_t child = fork();
  if (child == 0) {
    RegistryStore store(path_, nullptr);
    // Write results are ignored; the loop ends only when the child is killed.
    for (std::uint32_t i = 0;; ++i) store.WriteNumber(kSystemKey, "V" + std::to_string(i), i);
  }
  RegistryStore store = Store();
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!store.ReadText(kSystemKey, "V25") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  const auto parsed = ParseRegFile(ReadFileBytes(path_));
  ASSERT_TRUE(std::holds_alternative<RegDocument>(parsed));
  const auto& document = std::get<RegDocument>(parsed);
  std::uint32_t count = 0;
  while (FindRegValue(document, kSystemKey, "V" + std::to_string(count))) ++count;
  EXPECT_GE(count, 26u);
  std::size_t stored = 0;
  for (const auto& section : document.sections) {
    // The count of value lines in all sections equals count only if no value lies outside the
    // unbroken run.
    stored += static_cast<std::size_t>(std::ranges::count_if(section.entries, &RegEntry::is_value));
  }
  EXPECT_EQ(stored, count);

  // A store can still write after the kill, so the dead writer's lock does not block it.
  EXPECT_TRUE(store.WriteText(kSystemKey, "Sprache", "GE"));
  EXPECT_EQ(store.ReadText(kSystemKey, "V" + std::to_string(count - 1)), std::to_string(count - 1));
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace olma
