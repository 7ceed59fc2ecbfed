// The input is the name of the medium's folder. The read-me line that st.bat gets for the
// document in it, read as a batch file, opens that whole document and runs nothing else; a
// path that no line can carry gets none.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fakes/temp_folder.h"
#include "fuzz_check.h"
#include "platform/posix/batch_script.h"
#include "platform/posix/posix_processes.h"

namespace olma {
namespace {

using fuzz::Require;

constexpr char kOpener[] = "/bin/true";

// The words of one line of a shell script whose words are in single quotes, a quote in
// them as \'.
std::vector<std::string> ShellWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    std::string word;
    while (at < line.size() && line[at] != ' ') {
      if (line.compare(at, 2, "\\'") == 0) {
        word += '\'';
        at += 2;
      } else if (line[at] == '\'') {
        const auto close = line.find('\'', at + 1);
        Require(close != std::string::npos, "every quote in the script is closed");
        word += line.substr(at + 1, close - at - 1);
        at = close + 1;
      } else {
        Require(false, "every word of the script is quoted");
      }
    }
    words.push_back(word);
  }
  return words;
}

void Check(const std::string& name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
    return;  // not the name of one folder
  }
  testing::TempFolder medium;
  const std::string folder = medium / name;
  std::filesystem::create_directory(folder);
  const std::string document = folder + "/Please_Read.pdf";
  std::ofstream(document) << "read me\n";

  const std::string batch = medium / "st.bat";
  const DocumentBatch written = PosixProcesses().WriteDocumentBatch(batch, document);
  if (written == DocumentBatch::kNotCarried) {
    // Opened without st.bat: only a path that no line carries whole.
    Require(name.find_first_of(std::string("\r\n\"", 3)) != std::string::npos,
            "only a path with a line break or a quote is kept out of st.bat");
    return;
  }
  Require(written == DocumentBatch::kWritten, "st.bat is written");
  std::vector<std::string> unopened;
  const auto script = ShellScriptForBatch(batch, kOpener, unopened);
  Require(script.has_value(), "the batch file can be run");

  std::vector<std::vector<std::string>> commands;
  std::size_t start = 0;
  while (start < script->size()) {
    const auto end = script->find('\n', start);
    const std::string line = script->substr(start, end - start);
    if (!line.empty()) commands.push_back(ShellWords(line));
    start = end == std::string::npos ? script->size() : end + 1;
  }
  const std::vector<std::vector<std::string>> expected = {{kOpener, document}};
  Require(commands == expected, "the batch file opens the whole document and does nothing else");
}

}  // namespace
}  // namespace olma

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 200) return 0;  // longer than a folder name can be
  olma::Check(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
