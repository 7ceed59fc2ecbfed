#include "platform/win32/win32_api.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fakes/start_folder_names.h"
#include "fakes/temp_folder.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_processes.h"
#include "platform/win32/win32_text.h"
#include "win32/test_child.h"

namespace olma::testing {
namespace {

// The read-me's batch file under the real command interpreter. Wine's interpreter opens no
// document by its type, so the "document" here is a program that records how it was
// started: what it records is the path the interpreter took from the line.
class DocumentBatchTest : public ::testing::Test {
 protected:
  DocumentBatchTest() : record_(folder_ / "started.txt") {
    SetEnvironmentVariableW(L"OLMA_CALL_RECORD", Wide(record_).c_str());
  }
  ~DocumentBatchTest() override { SetEnvironmentVariableW(L"OLMA_CALL_RECORD", nullptr); }

  static std::string Recorder() { return Win32Files().ProgramFolder() + "\\record-call.exe"; }

  static void MakeFolder(const std::string& path) {
    ASSERT_TRUE(CreateDirectoryW(Wide(path).c_str(), nullptr)) << path;
  }
  static void CopyRecorder(const std::string& target) {
    ASSERT_TRUE(CopyFileW(Wide(Recorder()).c_str(), Wide(target).c_str(), TRUE)) << target;
  }

  // Runs the batch file in the folder to its end.
  void RunBatch(const std::string& batch, const std::string& folder) {
    const ProcessHandle process = processes_.Start(Quoted(batch), folder);
    ASSERT_NE(process, 0) << batch;
    EventSource* end = processes_.EndEvent(process);
    ASSERT_NE(end, nullptr);
    toolkit_.AddEventSource(*end);
    const std::int64_t give_up = clock_.TickMs() + 30000;
    while (!processes_.HasEnded(process) && clock_.TickMs() < give_up) {
      toolkit_.WaitEvents(static_cast<int>(give_up - clock_.TickMs()));
    }
    toolkit_.RemoveEventSource(*end);
    EXPECT_TRUE(processes_.HasEnded(process)) << batch;
    processes_.Close(process);
  }

  TempFolder folder_;
  std::string record_;
  Win32Clock clock_;
  std::ostringstream out_;
  HeadlessToolkit toolkit_{HeadlessOptions{}, clock_, out_, out_};
  Win32Processes processes_;
};

TEST_F(DocumentBatchTest, TheInterpreterTakesTheWholePathAndStartsNothingElse) {
  int number = 0;
  for (const auto& [name, fragments] : StartFolderNames()) {
    SCOPED_TRACE(name);
    // Each name in a parent of its own, where the pieces of a wrong split are planted.
    const std::string parent = folder_ / ("case" + std::to_string(++number));
    const std::string start_folder = parent + "\\" + name;
    MakeFolder(parent);
    MakeFolder(start_folder);
    for (const std::string& fragment : fragments) {
      CopyRecorder(parent + "\\" + fragment + ".exe");
      CopyRecorder(start_folder + "\\" + fragment + ".exe");
    }
    const std::string document = start_folder + "\\opened.exe";
    CopyRecorder(document);
    const std::string batch = parent + "\\st.bat";
    WriteFileBytes(record_, "");

    ASSERT_EQ(processes_.WriteDocumentBatch(batch, document), DocumentBatch::kWritten);
    RunBatch(batch, start_folder);

    std::string started = ReadFileBytes(record_);
    while (!started.empty() && (started.back() == '\n' || started.back() == ' ')) {
      started.pop_back();
    }
    // One start only, of the whole path as written.
    EXPECT_EQ(started, Quoted(document));
  }
}

TEST_F(DocumentBatchTest, APathTheCodePageLacksIsNotWritten) {
  // No OEM code page has this character.
  const std::string document = folder_ / "\xF0\x9F\x8E\x89 Party\\Please_Read.pdf";
  const std::string batch = folder_ / "st.bat";
  EXPECT_EQ(processes_.WriteDocumentBatch(batch, document), DocumentBatch::kNotCarried);
  EXPECT_EQ(GetFileAttributesW(Wide(batch).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DocumentBatchTest, TheLineIsInTheOemCodePageWithItsPercentSignsDoubled) {
  const std::string batch = folder_ / "st.bat";
  ASSERT_EQ(processes_.WriteDocumentBatch(batch, "C:\\M\xC3\xBCller 100%OS%\\Please_Read.pdf"),
            DocumentBatch::kWritten);
  // "ü" in the OEM code page of the system the tests run on.
  const std::wstring umlaut = L"\u00FC";
  char oem[8] = {};
  const int size =
      WideCharToMultiByte(GetOEMCP(), 0, umlaut.c_str(), 1, oem, sizeof oem, nullptr, nullptr);
  EXPECT_EQ(ReadFileBytes(batch), "\"C:\\M" + std::string(oem, static_cast<std::size_t>(size)) +
                                      "ller 100%%OS%%\\Please_Read.pdf\"\r\n");
}

}  // namespace
}  // namespace olma::testing
