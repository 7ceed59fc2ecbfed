#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/common/work_folder_name.h"
#include "platform/posix/posix_files.h"

namespace olma {
namespace {

// olma-setup.PID-XXXXXX: the process's number for a person who looks, six random characters
// from mkdtemp.
constexpr std::size_t kRandomPartSize = 6;

std::string WithoutTrailingSlashes(std::string folder) {
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

// Where work folders are made, in the order they are tried.
std::vector<std::string> WorkFolderParents() {
  std::vector<std::string> parents;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) {
    parents.push_back(WithoutTrailingSlashes(tmpdir));
  }
  if (std::find(parents.begin(), parents.end(), "/tmp") == parents.end()) {
    parents.push_back("/tmp");
  }
  return parents;
}

// mkdtemp fills the random part with letters and digits.
bool IsWorkFolderName(std::string_view name) {
  return olma::IsWorkFolderName(name, kRandomPartSize,
                                "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

// The folder, opened without following a link, for its lock.
int OpenFolder(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// True while the path still names the folder behind the descriptor: another launcher's
// clean-up may have taken and removed a folder between its making and its locking.
bool StillNamed(int fd, const std::string& path) {
  struct stat held {
  }, named{};
  return fstat(fd, &held) == 0 && held.st_nlink > 0 && lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Removes every entry of the locked folder that is not a folder itself.
void RemoveFiles(int folder_fd) {
  const int listing_fd = dup(folder_fd);
  if (listing_fd < 0) return;
  DIR* listing = fdopendir(listing_fd);
  if (!listing) {
    close(listing_fd);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(info.st_mode)) unlinkat(folder_fd, entry->d_name, 0);
  }
  closedir(listing);
}

}  // namespace

PosixFiles::~PosixFiles() {
  for (const auto& [path, fd] : work_folder_locks_) close(fd);
}

std::optional<std::string> PosixFiles::MakeWorkFolder() {
  // A fresh name with mode 0700: a fixed name in a shared temporary folder could be
  // replaced by another user between writing a program there and starting it.
  const std::string name = std::string(kWorkFolderPrefix) + std::to_string(getpid()) + "-" +
                           std::string(kRandomPartSize, 'X');
  for (const auto& parent : WorkFolderParents()) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string path = parent + '/' + name;
      if (!mkdtemp(path.data())) break;
      const int fd = OpenFolder(path);
      if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)) {
        work_folder_locks_[path] = fd;
        return path;
      }
      // Taken by a clean-up that started in the same moment: it removes the folder.
      if (fd >= 0) close(fd);
    }
  }
  return std::nullopt;
}

bool PosixFiles::RemoveFolderIfEmpty(const std::string& path) {
  if (rmdir(path.c_str()) != 0) return false;
  if (const auto held = work_folder_locks_.find(path); held != work_folder_locks_.end()) {
    close(held->second);
    work_folder_locks_.erase(held);
  }
  return true;
}

std::vector<std::string> PosixFiles::RemoveStaleWorkFolders() {
  std::vector<std::string> removed;
  for (const auto& parent : WorkFolderParents()) {
    DIR* listing = opendir(parent.c_str());
    if (!listing) continue;
    while (const dirent* entry = readdir(listing)) {
      if (!IsWorkFolderName(entry->d_name)) continue;
      const std::string path = parent + '/' + entry->d_name;
      if (work_folder_locks_.contains(path)) continue;
      const int fd = OpenFolder(path);
      if (fd < 0) continue;
      struct stat info {};
      // Held by a running launcher when its lock cannot be taken.
      if (fstat(fd, &info) == 0 && info.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
          StillNamed(fd, path)) {
        RemoveFiles(fd);
        if (rmdir(path.c_str()) == 0) removed.push_back(path);
      }
      close(fd);
    }
    closedir(listing);
  }
  return removed;
}

}  // namespace olma
