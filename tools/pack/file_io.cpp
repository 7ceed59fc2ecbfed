// What the package files do alike on every system; the system calls are in file_io_posix.cpp
// and file_io_win32.cpp.

#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace olma::pack {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) CloseDescriptor(fd_);
    fd_ = other.Release();
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) CloseDescriptor(fd_);
}

int FileHandle::Release() {
  return std::exchange(fd_, -1);
}

std::string SystemError() {
  return std::strerror(errno);
}

AtomicOutput::AtomicOutput(std::string path, std::string temporary_path, FileHandle file)
    : path_(std::move(path)), temporary_path_(std::move(temporary_path)), file_(std::move(file)) {}

AtomicOutput::AtomicOutput(AtomicOutput&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_path_(std::exchange(other.temporary_path_, {})),
      file_(std::move(other.file_)) {}

}  // namespace olma::pack
