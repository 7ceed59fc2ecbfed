#include <sys/statvfs.h>

#include <cerrno>
#include <filesystem>
#include <limits>

#include "platform/posix/posix_files.h"

namespace olma {

namespace {

// The product folder usually does not exist before the installation; the file system it
// will land on is the one of its nearest existing folder.
std::optional<std::int64_t> NearestFolderFreeBytes(std::filesystem::path folder) {
  while (true) {
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) == 0) {
      const unsigned long long bytes =
          static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
      constexpr auto kMost = std::numeric_limits<std::int64_t>::max();
      return bytes > static_cast<unsigned long long>(kMost) ? kMost
                                                            : static_cast<std::int64_t>(bytes);
    }
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
    std::filesystem::path parent = folder.parent_path();
    if (parent.empty() || parent == folder) return std::nullopt;
    folder = std::move(parent);
  }
}

}  // namespace

std::optional<std::int64_t> PosixFiles::FreeBytesAvailable(const std::string& folder) {
  const std::filesystem::path path(folder);
  if (!path.is_absolute() || path.relative_path().empty()) return std::nullopt;
  return NearestFolderFreeBytes(path);
}

std::optional<std::int64_t> PosixFiles::FreeBytesOnSystemDrive() {
  return NearestFolderFreeBytes(std::filesystem::absolute(system_folder_));
}

}  // namespace olma
