// The package files on Windows: descriptors of the C library, renamed into place by the
// system with the write going through to the disk.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <utility>

#include "file_io.h"

namespace olma::pack {
namespace {

// Turns a Windows error code into the system's message text. FormatMessageA returns 0 when it
// finds no text, and then "error N" is used instead.
std::string WindowsError(DWORD code) {
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  // System messages end in CR LF, which would break the one-line error messages.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(code) : message;
}

// Reads and writes move at most this much per call.
constexpr unsigned kMaxChunk = 1u << 30;

}  // namespace

// The C library's _close, matching the descriptors that _open gives.
int CloseDescriptor(int fd) {
  return _close(fd);
}

std::optional<FileHandle> OpenForReading(const std::string& path, std::int64_t& length,
                                         std::string& error) {
  // _O_BINARY stops text-mode translation of line ends, and _O_NOINHERIT keeps started programs
  // from inheriting the descriptor.
  FileHandle file(_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  if (!file.IsOpen()) {
    error = path + ": " + SystemError();
    return std::nullopt;
  }
  struct _stat64 status;
  if (_fstat64(file.Get(), &status) != 0) {
    error = path + ": " + SystemError();
    return std::nullopt;
  }
  // Only a regular file has a length that st_size gives and a read can use.
  if ((status.st_mode & _S_IFMT) != _S_IFREG) {
    error = path + ": not a regular file";
    return std::nullopt;
  }
  length = status.st_size;
  return file;
}

std::optional<std::size_t> ReadFull(int fd, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    // _read takes an unsigned count and returns an int, so a 3 GiB buffer is filled by three reads
    // of 1 GiB each.
    const unsigned want =
        static_cast<unsigned>(std::min<std::size_t>(buffer.size() - done, kMaxChunk));
    const int got = _read(fd, buffer.data() + done, want);
    if (got < 0) return std::nullopt;
    // End of file stops early, so the caller must compare the count with the buffer size.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// The mode is unused, since the file is created with read and write permission only.
std::optional<AtomicOutput> AtomicOutput::Create(const std::string& path, mode_t,
                                                 std::string& error) {
  // Windows keeps no permission bits that the package needs: any file can be started.
  std::random_device random;
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Up to 100 random names are tried, and only a name clash leads to another try.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = path + ".";
    // Six base-36 characters are appended, so "Data.dat" becomes something like "Data.dat.k3f9a0".
    for (int i = 0; i < 6; ++i) temporary += kDigits[random() % 36];
    // _O_EXCL makes the open fail if the name already exists, so no other file is ever taken over.
    FileHandle file(_open(temporary.c_str(),
                          _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE));
    if (file.IsOpen()) return AtomicOutput(path, temporary, std::move(file));
    // Any error other than EEXIST will repeat on a new name, so the loop stops at once.
    if (errno != EEXIST) break;
  }
  error = path + ": cannot create a file beside it: " + SystemError();
  return std::nullopt;
}

AtomicOutput::~AtomicOutput() {
  // Windows removes no file that is still open.
  file_ = FileHandle();
  // Empty after a successful Commit, so the committed file is never removed.
  if (!temporary_path_.empty()) _unlink(temporary_path_.c_str());
}

bool AtomicOutput::Write(std::span<const std::uint8_t> bytes, std::string& error) {
  while (!bytes.empty()) {
    // Each call moves at most kMaxChunk bytes so the count fits the unsigned parameter and the int
    // result.
    const unsigned want = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), kMaxChunk));
    const int written = _write(file_.Get(), bytes.data(), want);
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
  // _commit flushes the file to disk before it is closed and renamed; Release keeps the destructor
  // from closing it twice.
  if (_commit(file_.Get()) != 0 || CloseDescriptor(file_.Release()) != 0) {
    error = path_ + ": " + SystemError();
    return false;
  }
  // MOVEFILE_REPLACE_EXISTING lets the move overwrite an older output, and MOVEFILE_WRITE_THROUGH
  // returns only once the move is on disk. This does the work of the folder sync on Linux. Its
  // error comes from GetLastError, not errno, so WindowsError turns it into text.
  if (!MoveFileExA(temporary_path_.c_str(), path_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = path_ + ": " + WindowsError(GetLastError());
    return false;
  }
  // The temporary name no longer exists; clearing it keeps the destructor from unlinking it.
  temporary_path_.clear();
  return true;
}

}  // namespace olma::pack
