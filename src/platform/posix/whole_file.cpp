/*
 * Reads and atomically replaces small files with POSIX calls, turning each failure into a text of
 * the step, the path and the errno message. ReplaceWholeFile writes a fixed temporary beside the
 * target, copies the target's permission bits, flushes it, renames it over the target and then
 * flushes the folder. On any failure the temporary is removed and the target is left as it was.
 * CreateFolderWithParents and FolderOf let callers make the target's folder before writing.
 */
#include "platform/posix/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace olma {
namespace {

std::string SystemReason(int error_number) {
  return std::error_code(error_number, std::generic_category()).message();
}

std::string Failed(std::string_view step, const std::string& path) {
  // errno is read here, so Failed must run right after the failing call, before anything else can
  // change it.
  return std::string(step) + " " + path + ": " + SystemReason(errno);
}

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = write(fd, content.data(), content.size());
    // An interrupted write is retried; a write of 0 bytes counts as failure so the loop cannot
    // spin forever.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes the rename itself durable. Some file systems cannot flush a folder; the new file is
// in place all the same, so this stays best effort.
void FlushFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

WholeFile ReadWholeFile(const std::string& path) {
  WholeFile file;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      file.missing = true;
    } else {
      file.error = Failed("cannot open", path);
    }
    return file;
  }
  char chunk[16384];
  while (true) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // A read error drops the partial content so a caller never gets half a file.
    if (got < 0) {
      file.error = Failed("cannot read", path);
      file.content.clear();
      break;
    }
    if (got == 0) break;
    file.content.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return file;
}

bool ReplaceWholeFile(const std::string& path, std::string_view content, std::string& error) {
  const std::string temporary = path + ".tmp";
  // The leftover is removed first because O_EXCL below refuses an existing name, and O_NOFOLLOW
  // refuses a symbolic link there.
  if (unlink(temporary.c_str()) != 0 && errno != ENOENT) {
    error = Failed("cannot remove the leftover", temporary);
    return false;
  }
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = Failed("cannot create", temporary);
    return false;
  }

  struct stat existing {};
  bool written = true;
  // Only an existing target lends its mode; a new file keeps 0644 as the umask allows.
  if (stat(path.c_str(), &existing) == 0 && fchmod(fd, existing.st_mode & 07777) != 0) {
    error = Failed("cannot set the permissions of", temporary);
    written = false;
  } else if (!WriteAll(fd, content)) {
    error = Failed("cannot write", temporary);
    written = false;
  } else if (fsync(fd) != 0) {
    error = Failed("cannot flush", temporary);
    written = false;
  }
  // A close error is recorded only when nothing failed before, so the first cause is the one
  // reported.
  if (close(fd) != 0 && written) {
    error = Failed("cannot close", temporary);
    written = false;
  }
  if (written && rename(temporary.c_str(), path.c_str()) != 0) {
    error = Failed("cannot rename " + temporary + " over", path);
    written = false;
  }
  if (!written) {
    unlink(temporary.c_str());
    return false;
  }
  FlushFolder(FolderOf(path));
  return true;
}

bool CreateFolderWithParents(const std::string& folder, std::string& error) {
  if (IsFolder(folder)) return true;
  // Starting at 1 keeps the leading slash of an absolute path from giving an empty part: "/a/b"
  // creates "/a", then "/a/b".
  for (std::size_t start = 1;; ++start) {
    const auto slash = folder.find('/', start);
    const std::string part = folder.substr(0, slash);
    // EEXIST is accepted so existing parts and concurrent creators do not fail; a file in the way
    // is caught by the final check.
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      error = Failed("cannot create the folder", part);
      return false;
    }
    if (slash == std::string::npos) break;
    start = slash;
  }
  if (!IsFolder(folder)) {
    error = folder + " is not a folder";
    return false;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/x" gives "/", "a/b/c" gives "a/b", and "name" gives ".".
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace olma
