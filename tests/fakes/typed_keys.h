#pragma once

#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace olma::testing {

// Keys a person typed in advance: the read end of a pipe (a C library descriptor) that
// holds them and then ends.
class TypedKeys {
 public:
  explicit TypedKeys(const std::string& keys) {
    int ends[2] = {-1, -1};
#ifdef _WIN32
    if (_pipe(ends, 4096, _O_BINARY) != 0) return;
#else
    if (pipe(ends) != 0) return;
#endif
    const bool written = WriteAll(ends[1], keys);
    CloseEnd(ends[1]);
    if (written) {
      fd_ = ends[0];
    } else {
      CloseEnd(ends[0]);
    }
  }
  ~TypedKeys() {
    if (fd_ >= 0) CloseEnd(fd_);
  }
  TypedKeys(const TypedKeys&) = delete;
  TypedKeys& operator=(const TypedKeys&) = delete;

  // -1 when the keys could not be put on a pipe.
  int fd() const {
    return fd_;
  }

 private:
  static bool WriteAll(int fd, const std::string& keys) {
#ifdef _WIN32
    return _write(fd, keys.data(), static_cast<unsigned>(keys.size())) ==
           static_cast<int>(keys.size());
#else
    return write(fd, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
#endif
  }
  static void CloseEnd(int fd) {
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
  }

  int fd_ = -1;
};

}  // namespace olma::testing
