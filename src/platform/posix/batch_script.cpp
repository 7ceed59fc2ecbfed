/*
 * Turns a batch file into a /bin/sh script one line at a time. ShellLine trims each line, drops a
 * leading "@" and empties lines that run nothing. Any other line is split into words, and each
 * word is single-quoted so the shell expands nothing of its own. A line naming a document becomes
 * a call to the opener, or is recorded in unopened when no opener can be started; every batch line
 * yields one script line, empty or not.
 */
#include "platform/posix/batch_script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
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

bool IsCommand(std::string_view line, std::string_view command) {
  // The command must be a whole word: "rem" and "REM note" match, "remark" does not.
  return StartsWithNoCase(line, command) &&
         (line.size() == command.size() || line[command.size()] == ' ' ||
          line[command.size()] == '\t');
}

// Comments, labels and "echo" (which only shows text) run nothing.
bool IsSkipped(std::string_view line) {
  if (line.empty() || line.front() == ':') return true;
  return IsCommand(line, "rem") || IsCommand(line, "echo");
}

// Whether the program can be started: a path, or a name found on PATH.
bool CanStart(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = getenv("PATH");
  std::string_view folders = path ? path : "";
  while (!folders.empty()) {
    // Each PATH entry ends at the next ':' or at the end of the value; empty entries are passed
    // over rather than looked up.
    const auto end = std::min(folders.find(':'), folders.size());
    const std::string folder(folders.substr(0, end));
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    folders.remove_prefix(std::min(end + 1, folders.size()));
  }
  return false;
}

bool IsDocument(const std::string& path) {
  struct stat info {};
  // A regular file this process may not execute counts as a document; a directory never does.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) != 0;
}

// One word for the shell, taken literally whatever it holds.
std::string ShellQuoted(std::string_view word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // A quote ends the quoted word, adds an escaped quote and reopens it: it's becomes
      // 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string ShellLine(std::string_view batch_line, const std::string& document_opener,
                      std::vector<std::string>& unopened) {
  // A NUL would cut the script short in the middle of a quoted word.
  batch_line = Trimmed(batch_line.substr(0, batch_line.find('\0')));
  // "@" only keeps the line from being shown.
  if (!batch_line.empty() && batch_line.front() == '@') batch_line = Trimmed(batch_line.substr(1));
  if (IsSkipped(batch_line)) return std::string();
  const std::vector<std::string> words = SplitCommandLine(batch_line);
  if (IsDocument(words.front())) {
    if (!CanStart(document_opener)) {
      unopened.push_back(words.front());
      return std::string();
    }
    // Only the first word is opened; any further words on a document line are dropped.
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
                                               const std::string& document_opener,
                                               std::vector<std::string>& unopened) {
  PosixFiles files;
  // A missing file and an unreadable one both give nullopt, with no script at all.
  if (!files.FileExists(path)) return std::nullopt;
  const auto lines = files.ReadTextLines(path);
  if (!lines) return std::nullopt;
  std::string script;
  for (const auto& line : *lines) {
    // The newline follows even an empty result, so script line n stays batch line n.
    script += ShellLine(line, document_opener, unopened) + '\n';
  }
  return script;
}

}  // namespace olma
