/*
 * Tests PosixProcesses: starting a command line in a given working folder, reading its exit code,
 * polling for its end, and closing its handle. Start gives a handle, or 0 when nothing could be
 * started. ExitCode, HasEnded and EndEvent then describe that process until Close, after which the
 * handle names nothing. The fixture's gated scripts block on a named pipe, so a test decides when
 * the child may exit. OpenGate must follow Start, because opening the pipe waits for the script to
 * reach its read.
 */
#include "platform/posix/posix_processes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "process_test_support.h"

namespace olma {
namespace {

using test_support::BecomesZombie;
using test_support::IsReaped;
using test_support::TestFolder;
using test_support::WaitForEnd;

class PosixProcessesTest : public ::testing::Test {
 protected:
  // Runs a command line to its end; the exit code, or nullopt when it did not start.
  std::optional<std::uint32_t> Run(const std::string& command_line) {
    // Start gives 0 for a program that cannot start, which this helper turns into nullopt.
    const ProcessHandle process = processes_.Start(command_line, folder_.path());
    if (process == 0) return std::nullopt;
    // The wait comes first; read earlier, the exit code would still be kStillActive.
    EXPECT_TRUE(WaitForEnd(processes_, process)) << command_line;
    const auto code = processes_.ExitCode(process);
    // The code is read before Close, because a closed handle no longer yields an exit code.
    processes_.Close(process);
    return code;
  }

  // A script that records its pid, then waits until the test opens the gate. Writing it
  // again keeps the gate.
  std::string WriteGatedScript(std::string_view exit_code) {
    // The result of mkfifo is ignored, so the error it gives when the pipe already exists does no
    // harm.
    mkfifo(folder_.PathOf("gate").c_str(), 0600);
    return folder_.WriteScript("gated", "echo $$ > '" + folder_.PathOf("pid") + "'\nread x < '" +
                                            folder_.PathOf("gate") + "'\nexit " +
                                            std::string(exit_code));
  }

  // Lets the gated script go on; returns its pid.
  pid_t OpenGate() {
    // Opening a FIFO for writing without O_NONBLOCK blocks until a reader opens it. So this
    // returns only once the script sits at its read, which is after it wrote the pid file.
    const int gate = open(folder_.PathOf("gate").c_str(), O_WRONLY | O_CLOEXEC);
    // The single newline completes the script's read, and the script goes on to its exit.
    EXPECT_EQ(write(gate, "\n", 1), 1);
    close(gate);
    // The pid file holds the number followed by a newline; stol stops at the newline.
    return static_cast<pid_t>(std::stol(folder_.ReadFile("pid")));
  }

  TestFolder folder_;
  PosixProcesses processes_;
};

// Next to the directory "folder" there is a script "folder.bat", and naming the directory still
// gives no handle.
TEST_F(PosixProcessesTest, ProgramsThatCannotStartGiveNoHandle) {
  folder_.WriteFile("document.txt", "text");
  folder_.WriteScript("folder.bat", "");
  mkdir(folder_.PathOf("folder").c_str(), 0755);
  mkdir(folder_.PathOf("dir.bat").c_str(), 0755);
  const std::string cases[] = {
      "",
      "   ",
      R"("" x)",
      folder_.PathOf("missing") + " /l=German",
      folder_.PathOf("document.txt"),
      folder_.PathOf("folder"),
      folder_.PathOf("missing.bat"),
      folder_.PathOf("dir.bat"),
      "olma-no-such-program-on-path",
  };
  for (const auto& command_line : cases) {
    EXPECT_EQ(processes_.Start(command_line, folder_.path()), 0) << command_line;
  }
}

TEST_F(PosixProcessesTest, ProgramGetsTheArgumentsAsWindowsSplitsThem) {
  // The expected text below shows the recorder writing each argument it receives on its own
  // bracketed line.
  const std::string program = test_support::WriteRecorder(folder_, "record args", "args");
  ASSERT_EQ(
      Run('"' + program + R"(" plain "two words" "" a\"b "it's $HOME;`x`|" C:\dir\ /l=English)"),
      0u);
  EXPECT_EQ(folder_.ReadFile("args"),
            "[plain]\n[two words]\n[]\n[a\"b]\n[it's $HOME;`x`|]\n[C:\\dir\\]\n[/l=English]\n");
}

TEST_F(PosixProcessesTest, ProgramsAndBatchFilesRunInTheWorkingFolderTheyAreGiven) {
  // The folder name holds an ampersand, a space and non-ASCII UTF-8 bytes, so it cannot simply be
  // handed to a shell unquoted.
  const std::string working = folder_.PathOf("R&D M\xC3\xBCller");
  mkdir(working.c_str(), 0700);
  const std::string program =
      folder_.WriteScript("where", "pwd >> '" + folder_.PathOf("folders") + "'");
  // The batch file's only line, ending in CRLF, runs the script by its quoted path. Its pwd must
  // therefore report the working folder as well.
  const std::string batch = folder_.WriteFile("where.bat", '"' + program + "\"\r\n");
  // Both runs append to the same "folders" file, so two identical lines are expected.
  for (const std::string& command_line : {program, batch}) {
    const ProcessHandle process = processes_.Start(command_line, working);
    ASSERT_NE(process, 0) << command_line;
    EXPECT_TRUE(WaitForEnd(processes_, process));
    processes_.Close(process);
  }
  EXPECT_EQ(folder_.ReadFile("folders"), working + "\n" + working + "\n");
  // A folder that cannot be entered fails the start; the program never runs elsewhere.
  EXPECT_EQ(processes_.Start(program, folder_.PathOf("missing")), 0);
  EXPECT_EQ(folder_.ReadFile("folders"), working + "\n" + working + "\n");
}

TEST_F(PosixProcessesTest, ExitCodeIsTheProgramsOwn) {
  struct Case {
    std::string body;
    std::uint32_t code;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -9 $$", 128 + 9},
  };
  // The same script name is rewritten for each case. A death by signal reads as 128 plus the
  // signal number, so kill -9 gives 137, as a shell would report it.
  for (const auto& c : cases) {
    const std::string program = folder_.WriteScript("exits", c.body);
    EXPECT_EQ(Run(program), c.code) << c.body;
  }
}

TEST_F(PosixProcessesTest, RunningProcessReadsStillActiveAndItsEndWakesAPoll) {
  const ProcessHandle process = processes_.Start(WriteGatedScript("3"), folder_.path());
  ASSERT_NE(process, 0);
  // While the process runs, ExitCode gives kStillActive. nullopt is kept for handles that name no
  // process.
  EXPECT_EQ(processes_.ExitCode(process), kStillActive);
  EXPECT_FALSE(processes_.HasEnded(process));

  WaitList waits;
  // The end event contributes one readable descriptor that a poll can wait on.
  processes_.EndEvent(process)->CollectWaits(waits);
  ASSERT_EQ(waits.readable.size(), 1u);
  pollfd end{waits.readable.front(), POLLIN, 0};
  // The script is still blocked at the gate, so a 50 ms poll must time out and return 0.
  EXPECT_EQ(poll(&end, 1, 50), 0) << "readable before the end";

  OpenGate();
  ASSERT_EQ(poll(&end, 1, 20000), 1) << "the end did not wake the poll";
  // The end event is dispatched after the poll wakes, as the toolkit's loop would do, before the
  // end is checked.
  processes_.EndEvent(process)->Dispatch();
  EXPECT_TRUE(processes_.HasEnded(process));
  EXPECT_EQ(processes_.ExitCode(process), 3u);

  // An ended process is no longer waited on, so an end event left in the toolkit's wait
  // list cannot keep the wait from sleeping.
  WaitList after_end;
  processes_.EndEvent(process)->CollectWaits(after_end);
  EXPECT_TRUE(after_end.readable.empty());
  processes_.Close(process);
}

TEST_F(PosixProcessesTest, ClosingAnEndedProcessLeavesNoZombie) {
  // Each pass takes one of two paths: the end is seen through WaitForEnd before Close, or the
  // child is left to become a zombie that nobody asked about.
  for (const bool asked_before_close : {true, false}) {
    const ProcessHandle process = processes_.Start(WriteGatedScript("0"), folder_.path());
    ASSERT_NE(process, 0);
    const pid_t pid = OpenGate();
    if (asked_before_close) {
      ASSERT_TRUE(WaitForEnd(processes_, process));
    } else {
      // Here the child has exited but has not been reaped, so Close itself has to reap it.
      ASSERT_TRUE(BecomesZombie(pid));
    }
    processes_.Close(process);
    EXPECT_TRUE(IsReaped(pid)) << "asked before close: " << asked_before_close;
  }
}

TEST_F(PosixProcessesTest, ProcessClosedWhileRunningIsReapedOnceItEnds) {
  // The handle is closed while the child still runs. It must then be reaped either by the next
  // Start or by the destruction of this PosixProcesses at the end of the scope.
  for (const bool by_next_start : {true, false}) {
    pid_t pid = 0;
    {
      PosixProcesses processes;
      const ProcessHandle process = processes.Start(WriteGatedScript("0"), folder_.path());
      ASSERT_NE(process, 0);
      processes.Close(process);
      pid = OpenGate();
      ASSERT_TRUE(BecomesZombie(pid));
      if (by_next_start) {
        // This start fails, yet the test expects it to reap the child that was closed earlier.
        processes.Start(folder_.PathOf("missing"), folder_.path());
        EXPECT_TRUE(IsReaped(pid));
      }
    }
    // When by_next_start is false, the reap can only have come from the PosixProcesses destructor.
    EXPECT_TRUE(IsReaped(pid)) << "by next start: " << by_next_start;
  }
}

TEST_F(PosixProcessesTest, HandlesThatNameNoProcess) {
  const ProcessHandle closed =
      processes_.Start(folder_.WriteScript("quick", "exit 4"), folder_.path());
  ASSERT_NE(closed, 0);
  ASSERT_TRUE(WaitForEnd(processes_, closed));
  processes_.Close(closed);
  // A second Close of the same handle is expected to do nothing.
  processes_.Close(closed);

  // Handle 0, the closed handle and a handle never issued all behave alike: no exit code, counted
  // as ended, and no end event.
  for (const ProcessHandle process : {ProcessHandle{0}, closed, ProcessHandle{12345}}) {
    EXPECT_EQ(processes_.ExitCode(process), std::nullopt) << process;
    EXPECT_TRUE(processes_.HasEnded(process)) << process;
    EXPECT_EQ(processes_.EndEvent(process), nullptr) << process;
  }
  // A later start never gets a stale handle back.
  const ProcessHandle next =
      processes_.Start(folder_.WriteScript("quick", "exit 0"), folder_.path());
  EXPECT_NE(next, closed);
  EXPECT_TRUE(WaitForEnd(processes_, next));
}

TEST_F(PosixProcessesTest, ProgramStartsWithoutTheLaunchersDescriptorsOrIgnoredSignals) {
  // Without close-on-exec this descriptor would survive the exec unless Start closes it in the
  // child.
  const int inherited = open("/dev/null", O_RDONLY);  // no close-on-exec on purpose
  ASSERT_GE(inherited, 0);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  // An ignored signal stays ignored across exec, so the child sees SIGPIPE ignored unless Start
  // resets it.
  sigaction(SIGPIPE, &ignore, &previous);

  const std::string program = folder_.WriteScript(
      "state", "[ -e /proc/$$/fd/" + std::to_string(inherited) + " ] && echo inherited > '" +
                   folder_.PathOf("out") + "'\ngrep SigIgn /proc/$$/status >> '" +
                   folder_.PathOf("out") + "'");
  const auto code = Run(program);

  // The old SIGPIPE disposition and the descriptor are restored before the asserts, so a failing
  // assert cannot leave them changed for later tests.
  sigaction(SIGPIPE, &previous, nullptr);
  close(inherited);
  ASSERT_TRUE(code.has_value());
  const std::string out = folder_.ReadFile("out");
  // This is a prefix check. It also fails when an "inherited" line was written ahead of the SigIgn
  // line.
  ASSERT_EQ(out.rfind("SigIgn:\t", 0), 0u) << out;
  // substr(8) skips "SigIgn:" and the tab. The rest is a hex mask in which bit n-1 stands for
  // signal n, so SIGPIPE (13) is bit 12, 0x1000.
  const unsigned long long ignored = std::stoull(out.substr(8), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << out;
}

}  // namespace
}  // namespace olma
