#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace olma::testing {

// The system's own separator, which the launcher's folder paths end in.
inline constexpr char kNativeSeparator =
    static_cast<char>(std::filesystem::path::preferred_separator);

// A fresh folder for one test that only this user can enter, removed with everything in it
// afterwards. Paths below it are joined with the system's own separator.
class TempFolder {
 public:
  TempFolder() {
    const auto parent = std::filesystem::temp_directory_path();
    std::random_device random;
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::string name = "olma-test-";
      for (int i = 0; i < 8; ++i) name += kDigits[random() % 36];
      // Made by this call, not found: another user cannot have prepared it.
      if (std::filesystem::create_directory(parent / name)) path_ = (parent / name).string();
    }
    if (path_.empty()) throw std::runtime_error("no fresh test folder in " + parent.string());
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + kNativeSeparator + name; }

  // Writes the bytes as they are (no line-end translation).
  void Write(const std::string& name, const std::string& bytes) const {
    const auto target = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << bytes;
  }

  // A /bin/sh script that may be started; returns its path.
  std::string WriteProgram(const std::string& name, const std::string& body) const {
    Write(name, "#!/bin/sh\n" + body + "\n");
    const std::string path = *this / name;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  // The file's bytes; empty when it cannot be read.
  std::string Read(const std::string& name) const {
    std::ifstream file(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

 private:
  std::string path_;
};

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace olma::testing
