#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace olma {

// Whether the program word of a command line names a batch file (".bat", any case).
bool IsBatchFile(std::string_view program);

// A batch file as a /bin/sh script that runs its lines in order and ends with the exit
// code of the last one. A leading "@" is dropped; blank lines, "rem" and "echo" lines and
// labels (":", so also "::") are skipped. A line naming an executable program runs it with
// the rest of the line as its arguments; a line naming a document (an existing file that
// is not executable) opens it with document_opener. Where no opener can be started, such
// a line does nothing and the document is added to unopened. The script has one line per
// batch line, so the shell's messages give the batch line's number. nullopt when the file
// cannot be read.
std::optional<std::string> ShellScriptForBatch(const std::string& path,
                                               const std::string& document_opener,
                                               std::vector<std::string>& unopened);

}  // namespace olma
