#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/posix/posix_files.h"

namespace olma {
namespace {

constexpr char kWorkFolderPattern[] = "olma-setup.XXXXXX";

std::string WithoutTrailingSlashes(std::string folder) {
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::optional<std::string> PosixFiles::MakeWorkFolder() {
  // A fresh name with mode 0700: a fixed name in a shared temporary folder could be
  // replaced by another user between writing a program there and starting it.
  std::vector<std::string> parents;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) parents.push_back(tmpdir);
  parents.push_back("/tmp");
  for (const auto& parent : parents) {
    std::string path = WithoutTrailingSlashes(parent) + '/' + kWorkFolderPattern;
    if (mkdtemp(path.data())) return path;
  }
  return std::nullopt;
}

bool PosixFiles::RemoveFolderIfEmpty(const std::string& path) {
  return rmdir(path.c_str()) == 0;
}

}  // namespace olma
