/*
 * File access on POSIX built on raw descriptors. Each reader and writer owns one descriptor and
 * closes it when destroyed. PosixFiles opens them, checks and changes files by path, and finds the
 * program's own folder. Descriptors are opened with O_CLOEXEC, so programs started later do not
 * inherit them. Text lines are read through the shared ReadLines and written through
 * ReplaceWholeFile.
 */
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/common/text_lines.h"
#include "platform/posix/whole_file.h"

namespace olma {
namespace {

// Reads from a descriptor it owns. The descriptor is closed exactly once, in the destructor, which
// is why copying is deleted.
class PosixFileReader : public FileReader {
 public:
  explicit PosixFileReader(int fd) : fd_(fd) {}
  ~PosixFileReader() override { close(fd_); }
  PosixFileReader(const PosixFileReader&) = delete;
  PosixFileReader& operator=(const PosixFileReader&) = delete;

  std::int64_t Length() override {
    struct stat info {};
    // A failed fstat reads as length 0, the same as an empty file.
    return fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
  }

  // Loops until size bytes have arrived and retries interrupted reads. It returns fewer bytes only
  // at end of file or on an error, and it does not tell the two apart.
  std::size_t Read(void* buffer, std::size_t size) override {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got = read(fd_, out + done, size - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

 private:
  int fd_;
};

class PosixFileWriter : public FileWriter {
 public:
  explicit PosixFileWriter(int fd) : fd_(fd) {}
  ~PosixFileWriter() override { Close(); }
  PosixFileWriter(const PosixFileWriter&) = delete;
  PosixFileWriter& operator=(const PosixFileWriter&) = delete;

  bool Write(const void* data, std::size_t size) override {
    const auto* in = static_cast<const char*>(data);
    // After Close, fd_ is -1, so any later Write returns false, even a write of zero bytes.
    while (size > 0 && fd_ >= 0) {
      const ssize_t done = write(fd_, in, size);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return false;
      in += done;
      size -= static_cast<std::size_t>(done);
    }
    return fd_ >= 0;
  }

  // A second call returns true without touching the descriptor. The destructor relies on this, so
  // a descriptor the caller already closed is not closed again.
  bool Close() override {
    if (fd_ < 0) return true;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<FileWriter> PosixFiles::OpenWrite(const std::string& path) {
  // O_TRUNC empties an existing file. A new file gets mode 0644, reduced by the process umask.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixFileWriter>(fd);
}

bool PosixFiles::MakeExecutable(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  // Adds execute for owner, group and others to the current mode; for example, 0644 becomes 0755.
  return chmod(path.c_str(), info.st_mode | S_IXUSR | S_IXGRP | S_IXOTH) == 0;
}

bool PosixFiles::FileExists(const std::string& path) {
  struct stat info {};
  // Only regular files count, since stat follows links; a folder or a broken link gives false.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::unique_ptr<FileReader> PosixFiles::OpenRead(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixFileReader>(fd);
}

std::optional<std::vector<std::string>> PosixFiles::ReadTextLines(const std::string& path) {
  auto reader = OpenRead(path);
  if (!reader) return std::nullopt;
  return ReadLines(*reader);
}

bool PosixFiles::WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string content;
  for (const auto& line : lines) content += line + '\n';
  // The error text is dropped; callers learn only whether the replacement succeeded.
  std::string error;
  return ReplaceWholeFile(path, content, error);
}

bool PosixFiles::RemoveFile(const std::string& path) {
  return unlink(path.c_str()) == 0;
}

bool PosixFiles::RenameFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool PosixFiles::CreateFolder(const std::string& path) {
  return mkdir(path.c_str(), 0755) == 0;
}

std::string PosixFiles::CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string PosixFiles::ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink neither adds a NUL nor reports truncation. A result that fills the whole buffer may
  // therefore be cut off, and it is rejected.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return {};
  return FolderOf(std::string(buffer, static_cast<std::size_t>(length)));
}

}  // namespace olma
