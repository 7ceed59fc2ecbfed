#pragma once

#include <string>
#include <string_view>

namespace olma {

// Small files read and replaced as a whole. Errors come back as one short text naming the
// step and the system's reason.

struct WholeFile {
  std::string content;
  bool missing = false;  // the file does not exist: not an error
  std::string error;     // empty when the file was read or is missing
};

WholeFile ReadWholeFile(const std::string& path);

// Writes content to path + ".tmp", flushes it to the disk and renames it over path, so that a
// reader sees the old or the new file, never a part; an existing file's permissions are kept.
// The caller holds a lock that keeps other writers out: one fixed temporary name is enough,
// and a leftover from a crash is simply replaced.
bool ReplaceWholeFile(const std::string& path, std::string_view content, std::string& error);

// The folder and any missing parents.
bool CreateFolderWithParents(const std::string& folder, std::string& error);

// The folder part of a path ("." for a bare file name).
std::string FolderOf(const std::string& path);

}  // namespace olma
