#include <sys/statvfs.h>

#include <cerrno>
#include <filesystem>
#include <limits>

#include "platform/posix/posix_files.h"

namespace olma {

std::optional<std::int64_t> PosixFiles::FreeBytesAvailable(const std::string& path) {
  // The product folder usually does not exist before the installation; the file system it
  // will land on is the one of its nearest existing folder.
  std::filesystem::path folder = path.empty() ? "." : path;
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
    if (parent.empty()) parent = ".";
    if (parent == folder) return std::nullopt;
    folder = std::move(parent);
  }
}

}  // namespace olma
