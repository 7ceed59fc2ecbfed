#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/posix/posix_processes.h"
#include "process_test_support.h"

namespace olma {
namespace {

using test_support::TestFolder;
using test_support::WaitForEnd;
using test_support::WriteRecorder;

class BatchFileTest : public ::testing::Test {
 protected:
  BatchFileTest()
      : opener_(WriteRecorder(folder_, "opener", "opened")),
        exit_with_(folder_.WriteScript("exit-with", "exit \"$1\"")),
        processes_(opener_) {}

  // Runs a batch file to its end; its exit code, or nullopt when it did not start.
  std::optional<std::uint32_t> RunBatch(std::string_view name, std::string_view content) {
    const ProcessHandle process = processes_.Start(folder_.WriteFile(name, content));
    if (process == 0) return std::nullopt;
    EXPECT_TRUE(WaitForEnd(processes_, process));
    const auto code = processes_.ExitCode(process);
    processes_.Close(process);
    return code;
  }

  TestFolder folder_;
  std::string opener_;
  std::string exit_with_;
  PosixProcesses processes_;
};

TEST_F(BatchFileTest, ProgramLinesRunInOrderWithTheirArguments) {
  const std::string record = WriteRecorder(folder_, "record args", "log");
  const std::string slow =
      folder_.WriteScript("slow", "sleep 0.2\necho '[slow]' >> '" + folder_.PathOf("log") + "'");
  // Written on Windows: CRLF line ends, an upper-case extension.
  const std::string batch = slow + "\r\n\"" + record + R"(" one "two words" "" it's $HOME;`x`|)" +
                            "\r\n  \"" + record + "\" last\r\n";
  ASSERT_EQ(RunBatch("RUN.BAT", batch), 0u);
  EXPECT_EQ(folder_.ReadFile("log"),
            "[slow]\n[one]\n[two words]\n[]\n[it's]\n[$HOME;`x`|]\n[last]\n");
}

TEST_F(BatchFileTest, ExitCodeIsThatOfTheLastLine) {
  const std::string exit_with = '"' + exit_with_ + '"';
  struct Case {
    std::string content;
    std::uint32_t code;
  } cases[] = {
      {"", 0},
      {exit_with + " 3\n" + exit_with + " 0\n", 0},
      {exit_with + " 0\n" + exit_with + " 5", 5},
      // A line that cannot run fails, and the batch goes on.
      {folder_.PathOf("missing") + "\n" + exit_with + " 6\n", 6},
      {exit_with + " 0\n" + folder_.PathOf("missing") + "\n", 127},
      // Skipped lines do not count; a program whose name only begins with "rem" is no comment.
      {exit_with + " 5\n\n   \n\t\n@echo off\necho note\nrem note\nREM\tnote\n:: note\n:label\n",
       5},
      {exit_with + " 5\nremnant\n", 127},
      // A NUL ends its line.
      {exit_with + std::string(" 7\0 garbage'\n", 13), 7},
  };
  for (const auto& c : cases) EXPECT_EQ(RunBatch("codes.bat", c.content), c.code) << c.content;
}

TEST_F(BatchFileTest, DocumentLinesOpenTheDocument) {
  const std::string readme = folder_.WriteFile("Bitte Lesen.pdf", "%PDF");
  const std::string guide = folder_.WriteFile("guide.pdf", "%PDF");
  ASSERT_EQ(RunBatch("st.bat", '"' + readme + "\"\n" + guide + "\n"), 0u);
  EXPECT_EQ(folder_.ReadFile("opened"), "[" + readme + "]\n[" + guide + "]\n");
}

// Without a program to open documents the batch still runs: the document's line does
// nothing, and the note names the document and its folder.
TEST_F(BatchFileTest, ADocumentLineWithoutAnOpenerIsNotedAndSkipped) {
  const std::string readme = folder_.WriteFile("Please Read.pdf", "%PDF");
  const std::string batch = folder_.WriteFile("st.bat", '"' + readme + "\"\n");
  for (const std::string& opener :
       {folder_.PathOf("xdg-open"), std::string("no-such-opener-xyz")}) {
    PosixProcesses without_opener(opener);
    std::vector<std::string> notes;
    without_opener.SetNote([&notes](const std::string& note) { notes.push_back(note); });
    const ProcessHandle process = without_opener.Start(batch);
    ASSERT_NE(process, 0) << opener;
    EXPECT_TRUE(WaitForEnd(without_opener, process));
    EXPECT_EQ(without_opener.ExitCode(process), 0u) << opener;
    without_opener.Close(process);
    ASSERT_EQ(notes.size(), 1u) << opener;
    EXPECT_NE(notes[0].find("Please Read.pdf is in " + folder_.PathOf("")), std::string::npos)
        << notes[0];
  }
}

TEST_F(BatchFileTest, AnAtSignOnlyHidesTheLine) {
  EXPECT_EQ(RunBatch("at.bat", "@\"" + exit_with_ + "\" 4\n"), 4u);
}

TEST_F(BatchFileTest, MissingDocumentFailsItsLine) {
  EXPECT_EQ(RunBatch("st.bat", folder_.PathOf("Bitte_Lesen.pdf") + "\n"), 127u);
  EXPECT_EQ(folder_.ReadFile("opened"), "");
}

}  // namespace
}  // namespace olma
