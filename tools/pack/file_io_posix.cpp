// The package files on Linux: descriptors, a temporary file renamed into place, synced with
// its folder.

#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace olma::pack {
namespace {

// Gives the folder part of a path for SyncFolder: "a/b/c" gives "a/b", "/c" gives "/", and a bare
// "c" gives ".".
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder entry of a renamed file is durable only once the folder itself is synced.
void SyncFolder(const std::string& folder) {
  // O_DIRECTORY makes the open fail on anything but a folder; a failed open or fsync is ignored,
  // so the sync is only attempted, and the handle closes the descriptor on return.
  FileHandle handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.IsOpen()) fsync(handle.Get());
}

// umask can only be read by setting it, so the old mask is set straight back.
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

int CloseDescriptor(int fd) {
  return close(fd);
}

std::optional<FileHandle> OpenForReading(const std::string& path, std::int64_t& length,
                                         std::string& error) {
  // O_CLOEXEC keeps the descriptor out of programs started from this process.
  FileHandle file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) {
    error = path + ": " + SystemError();
    return std::nullopt;
  }
  struct stat status;
  if (fstat(file.Get(), &status) != 0) {
    error = path + ": " + SystemError();
    return std::nullopt;
  }
  // Only a regular file has a length that st_size gives and a read can use.
  if (!S_ISREG(status.st_mode)) {
    error = path + ": not a regular file";
    return std::nullopt;
  }
  length = status.st_size;
  return file;
}

std::optional<std::size_t> ReadFull(int fd, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got = read(fd, buffer.data() + done, buffer.size() - done);
    // A read cut short by a signal is retried; it is not an error.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    // End of file stops early, so the caller must compare the count it gets with the buffer size.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::optional<AtomicOutput> AtomicOutput::Create(const std::string& path, mode_t mode,
                                                 std::string& error) {
  // mkostemp replaces the trailing XXXXXX with a unique suffix, so the temporary file sits beside
  // the target and the rename stays within one file system.
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  FileHandle file(mkostemp(name.data(), O_CLOEXEC));
  if (!file.IsOpen()) {
    error = path + ": cannot create a file beside it: " + SystemError();
    return std::nullopt;
  }
  // Built before fchmod, so a failed fchmod drops output and its destructor unlinks the temporary
  // file.
  AtomicOutput output(path, name.data(), std::move(file));
  // mkostemp creates the file with mode 0600; this applies the requested mode less the umask, as
  // open would: 0666 with umask 022 gives 0644.
  if (fchmod(output.file_.Get(), mode & ~CurrentUmask()) != 0) {
    error = path + ": " + SystemError();
    return std::nullopt;
  }
  return output;
}

AtomicOutput::~AtomicOutput() {
  // Empty after a successful Commit, so the committed file is never removed.
  if (!temporary_path_.empty()) unlink(temporary_path_.c_str());
}

bool AtomicOutput::Write(std::span<const std::uint8_t> bytes, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t written = write(file_.Get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes is treated as failure so the loop cannot spin forever.
    if (written <= 0) {
      error = path_ + ": " + (written < 0 ? SystemError() : std::string("nothing written"));
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

bool AtomicOutput::Commit(std::string& error) {
  // The data must reach the disk before the rename makes the name point to it; Release keeps the
  // destructor from closing the descriptor a second time.
  if (fsync(file_.Get()) != 0 || CloseDescriptor(file_.Release()) != 0) {
    error = path_ + ": " + SystemError();
    return false;
  }
  // rename replaces an existing file in one step, so readers see either the old file or the new
  // one.
  if (rename(temporary_path_.c_str(), path_.c_str()) != 0) {
    error = path_ + ": " + SystemError();
    return false;
  }
  // The temporary name no longer exists; clearing it keeps the destructor from unlinking it.
  temporary_path_.clear();
  // The folder sync makes the rename durable; its failure does not change the result.
  SyncFolder(FolderOf(path_));
  return true;
}

}  // namespace olma::pack
