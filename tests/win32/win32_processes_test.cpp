/*
 * Tests Win32Processes by starting a helper test program whose options make it exit with a given
 * code, wait for a file, or record its command line or working folder into a file. A
 * HeadlessToolkit is given the process's end event so that WaitEvents sleeps until the program
 * ends, as the launcher's wait does. Each test closes the handles it was given. The checks cover
 * exit codes, the still-active reading of a running program, the command line as received, batch
 * files, working folders, start failures and handles that name no process.
 */
#include "platform/win32/win32_processes.h"

#include "platform/win32/win32_api.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fakes/temp_folder.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_text.h"
#include "win32/test_child.h"

namespace olma::testing {
namespace {

class Win32ProcessesTest : public ::testing::Test {
 protected:
  // Lets the headless toolkit sleep on the process's end, as the launcher's wait does; false
  // when the program had not ended within the limit.
  bool WaitForEnd(ProcessHandle process, std::int64_t limit_ms = 20000) {
    // With no end event there is nothing to sleep on, so the wait reports failure without waiting
    // at all.
    EventSource* end = processes_.EndEvent(process);
    if (end == nullptr) return false;
    toolkit_.AddEventSource(*end);
    const std::int64_t give_up = clock_.TickMs() + limit_ms;
    // Each pass sleeps at most the time left before give_up, so no single wait oversteps the
    // limit; the loop goes round again if WaitEvents wakes for anything other than the end.
    while (!processes_.HasEnded(process) && clock_.TickMs() < give_up) {
      toolkit_.WaitEvents(static_cast<int>(give_up - clock_.TickMs()));
    }
    // The source is removed before returning, whatever the outcome, so the toolkit is left without
    // it once the wait is over.
    toolkit_.RemoveEventSource(*end);
    return processes_.HasEnded(process);
  }

  // The helper's path is quoted so a blank in it stays one argument; the options follow exactly as
  // the caller wrote them.
  std::string Child(const std::string& options) const {
    return Quoted(TestChildPath()) + " " + options;
  }

  Win32Clock clock_;
  std::ostringstream out_;
  HeadlessToolkit toolkit_{HeadlessOptions{}, clock_, out_, out_};
  Win32Processes processes_;
  TempFolder folder_;
};

TEST_F(Win32ProcessesTest, ExitCodesAreReadOnceTheProgramHasEnded) {
  // A program may itself end with the code that reads as "still running".
  for (const std::uint32_t code : {0u, 7u, 259u, 4294967295u}) {
    const ProcessHandle process =
        processes_.Start(Child("--exit " + std::to_string(code)), folder_.path());
    ASSERT_NE(process, 0) << code;
    EXPECT_TRUE(WaitForEnd(process)) << code;
    EXPECT_EQ(processes_.ExitCode(process), code);
    processes_.Close(process);
  }
}

TEST_F(Win32ProcessesTest, ARunningProgramReadsAsStillActiveAndItsEndWakesTheWait) {
  const std::string release = folder_ / "release";
  const ProcessHandle process =
      processes_.Start(Child("--wait-for " + Quoted(release)), folder_.path());
  ASSERT_NE(process, 0);
  EXPECT_FALSE(processes_.HasEnded(process));
  EXPECT_EQ(processes_.ExitCode(process), kStillActive);
  // Fifty milliseconds later, with no release file written yet, the program must still be running.
  toolkit_.WaitEvents(50);
  EXPECT_FALSE(processes_.HasEnded(process));

  // Writing the release file, even empty, lets the helper end.
  WriteFileBytes(release, "");
  const std::int64_t start = clock_.TickMs();
  EXPECT_TRUE(WaitForEnd(process, 60000));
  // The wait sleeps on the process itself: it wakes at the end, long before its limit.
  EXPECT_LT(clock_.TickMs() - start, 30000);
  EXPECT_EQ(processes_.ExitCode(process), 0u);
  processes_.Close(process);
}

TEST_F(Win32ProcessesTest, AnEndThatCameBeforeTheWaitWakesItOnce) {
  const std::string record = folder_ / "call.txt";
  const ProcessHandle process =
      processes_.Start(Child("--record " + Quoted(record)), folder_.path());
  ASSERT_NE(process, 0);
  // The program ends while nobody looks at it.
  const std::int64_t give_up = clock_.TickMs() + 20000;
  while (ReadFileBytes(record).empty() && clock_.TickMs() < give_up) Sleep(10);
  Sleep(500);
  EventSource* end = processes_.EndEvent(process);
  ASSERT_NE(end, nullptr);
  toolkit_.AddEventSource(*end);

  std::int64_t start = clock_.TickMs();
  // The end is already signalled when the source is added, so this wait must return early instead
  // of running its 60 seconds.
  toolkit_.WaitEvents(60000);
  EXPECT_LT(clock_.TickMs() - start, 30000);
  EXPECT_TRUE(processes_.HasEnded(process));
  // Seen once, the end no longer keeps the wait from sleeping.
  start = clock_.TickMs();
  // The second wait must run most of its 300 ms, at least 200, which shows the end is not reported
  // a second time.
  toolkit_.WaitEvents(300);
  EXPECT_GE(clock_.TickMs() - start, 200);
  toolkit_.RemoveEventSource(*end);
  processes_.Close(process);
}

TEST_F(Win32ProcessesTest, TheCommandLineReachesTheProgramAsWritten) {
  const std::string record = folder_ / "call.txt";
  // The record must receive the line byte for byte, with the quoted helper path, the /l switch and
  // the quoted pair of words.
  const std::string line = Child("--record " + Quoted(record) + " /l=German \"two words\"");
  const ProcessHandle process = processes_.Start(line, folder_.path());
  ASSERT_NE(process, 0);
  ASSERT_TRUE(WaitForEnd(process));
  EXPECT_EQ(ReadFileBytes(record), line);
  processes_.Close(process);
}

TEST_F(Win32ProcessesTest, ABatchFileRunsThroughTheCommandInterpreter) {
  const std::string record = folder_ / "call.txt";
  // Its path holds a blank, as a medium's folder may.
  const std::string batch = folder_ / "st up.bat";
  // The batch passes its own arguments on with %* and then exits with 7, so both the forwarded
  // line and the exit code can be checked.
  WriteFileBytes(batch, "@echo off\r\n" + Quoted(TestChildPath()) + " --record " + Quoted(record) +
                            " %*\r\nexit /b 7\r\n");
  const ProcessHandle process =
      processes_.Start(Quoted(batch) + " /l=English \"two words\"", folder_.path());
  ASSERT_NE(process, 0);
  ASSERT_TRUE(WaitForEnd(process));
  EXPECT_EQ(processes_.ExitCode(process), 7u);
  // The helper's line is the one the batch built: %* carries the arguments over with their quotes
  // intact.
  EXPECT_EQ(ReadFileBytes(record),
            Quoted(TestChildPath()) + " --record " + Quoted(record) + " /l=English \"two words\"");
  processes_.Close(process);
}

TEST_F(Win32ProcessesTest, AProgramRunsInTheWorkingFolderItIsGiven) {
  const std::string record = folder_ / "folder.txt";
  // Neither the tests' current folder nor the program's own.
  const std::string working = folder_ / "R&D M\xC3\xBCller";
  ASSERT_TRUE(CreateDirectoryW(Wide(working).c_str(), nullptr));
  const ProcessHandle process =
      processes_.Start(Child("--record-folder " + Quoted(record)), working);
  ASSERT_NE(process, 0);
  ASSERT_TRUE(WaitForEnd(process));
  // The helper records its current folder, which must equal the given one in UTF-8.
  EXPECT_EQ(ReadFileBytes(record), working);
  processes_.Close(process);

  // A folder that cannot be entered fails the start; the program never runs elsewhere.
  EXPECT_EQ(processes_.Start(Child("--record-folder " + Quoted(record)), folder_ / "missing"), 0);
}

TEST_F(Win32ProcessesTest, AProgramThatCannotStartGivesNoHandle) {
  const std::string not_a_program = folder_ / "setup.exe";
  WriteFileBytes(not_a_program, "this is text, not a program");
  // Each line must give 0: a missing file, a text file named as a program, an empty line, blanks
  // only, and an empty quoted name.
  for (const std::string& line :
       {Quoted(folder_ / "missing.exe"), Quoted(not_a_program) + " /l=German", std::string(),
        std::string("   "), std::string("\"\"")}) {
    EXPECT_EQ(processes_.Start(line, folder_.path()), 0) << line;
  }
}

TEST_F(Win32ProcessesTest, HandlesThatNameNoProcessAreHarmless) {
  EXPECT_EQ(processes_.ExitCode(0), std::nullopt);
  EXPECT_TRUE(processes_.HasEnded(0));
  EXPECT_EQ(processes_.EndEvent(0), nullptr);
  processes_.Close(0);

  const ProcessHandle process = processes_.Start(Child("--exit 3"), folder_.path());
  ASSERT_NE(process, 0);
  ASSERT_TRUE(WaitForEnd(process));
  // Closing twice is allowed; afterwards the handle reads like handle 0, ended and with no exit
  // code.
  processes_.Close(process);
  processes_.Close(process);
  EXPECT_EQ(processes_.ExitCode(process), std::nullopt);
  EXPECT_TRUE(processes_.HasEnded(process));
  // Handles are never given out again.
  const ProcessHandle next = processes_.Start(Child("--exit 0"), folder_.path());
  // A fresh start gets a new number, so a closed handle never comes to name another process.
  EXPECT_NE(next, process);
  EXPECT_TRUE(WaitForEnd(next));
}

}  // namespace
}  // namespace olma::testing
