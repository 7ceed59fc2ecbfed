#include "platform/posix/batch_script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/posix/posix_files.h"
#include "platform/posix/split_command_line.h"

namespace olma {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

std::string_view Trimmed(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = line.find_last_not_of(" \t");
  return line.substr(first, last - first + 1);
}

bool IsSkipped(std::string_view line) {
  if (line.empty() || line.front() == '@' || line.front() == ':') return true;
  return StartsWithNoCase(line, "rem") && (line.size() == 3 || line[3] == ' ' || line[3] == '\t');
}

bool IsDocument(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) != 0;
}

// One word for the shell, taken literally whatever it holds.
std::string ShellQuoted(std::string_view word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string ShellLine(std::string_view batch_line, const std::string& document_opener) {
  // A NUL would cut the script short in the middle of a quoted word.
  batch_line = Trimmed(batch_line.substr(0, batch_line.find('\0')));
  if (IsSkipped(batch_line)) return {};
  const std::vector<std::string> words = SplitCommandLine(batch_line);
  if (IsDocument(words.front())) {
    return ShellQuoted(document_opener) + ' ' + ShellQuoted(words.front());
  }
  std::string line;
  for (const auto& word : words) {
    if (!line.empty()) line += ' ';
    line += ShellQuoted(word);
  }
  return line;
}

}  // namespace

bool IsBatchFile(std::string_view program) {
  constexpr std::string_view kExtension = ".bat";
  return program.size() >= kExtension.size() &&
         StartsWithNoCase(program.substr(program.size() - kExtension.size()), kExtension);
}

std::optional<std::string> ShellScriptForBatch(const std::string& path,
                                               const std::string& document_opener) {
  PosixFiles files;
  if (!files.FileExists(path)) return std::nullopt;
  const auto lines = files.ReadTextLines(path);
  if (!lines) return std::nullopt;
  std::string script;
  for (const auto& line : *lines) script += ShellLine(line, document_opener) + '\n';
  return script;
}

}  // namespace olma
