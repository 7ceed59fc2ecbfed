#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace olma::pack {

// An open file descriptor, closed with its owner.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle();

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_ = -1;
};

// The system's close of a descriptor; 0 when it went well.
int CloseDescriptor(int fd);

// The text of the last system error, for messages.
std::string SystemError();

// Opens a regular file for reading; on failure the error says why.
std::optional<FileHandle> OpenForReading(const std::string& path, std::int64_t& length,
                                         std::string& error);

// Reads until the buffer is full or the file ends; nullopt on a read error.
std::optional<std::size_t> ReadFull(int fd, std::span<std::uint8_t> buffer);

// A file that appears under its name only once it is complete: written to a temporary file in
// the same folder, flushed to disk and renamed. Dropped unfinished, it leaves nothing behind.
class AtomicOutput {
 public:
  static std::optional<AtomicOutput> Create(const std::string& path, mode_t mode,
                                            std::string& error);
  AtomicOutput(AtomicOutput&& other) noexcept;
  AtomicOutput& operator=(AtomicOutput&&) = delete;
  ~AtomicOutput();

  bool Write(std::span<const std::uint8_t> bytes, std::string& error);
  bool Commit(std::string& error);

 private:
  AtomicOutput(std::string path, std::string temporary_path, FileHandle file);

  std::string path_;
  std::string temporary_path_;
  FileHandle file_;
};

}  // namespace olma::pack
