#pragma once

#include "platform/files.h"

namespace olma {

class PosixFiles : public Files {
 public:
  bool FileExists(const std::string& path) override;
  std::unique_ptr<FileReader> OpenRead(const std::string& path) override;
  std::unique_ptr<FileWriter> OpenWrite(const std::string& path) override;
  bool MakeExecutable(const std::string& path) override;
  std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) override;
  // Written whole and then renamed into place.
  bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) override;
  bool RemoveFile(const std::string& path) override;
  bool CreateFolder(const std::string& path) override;
  std::string CurrentDirectory() override;
  // From /proc/self/exe.
  std::string ProgramFolder() override;
  // Made under $TMPDIR, else /tmp.
  std::optional<std::string> MakeWorkFolder() override;
  bool RemoveFolderIfEmpty(const std::string& path) override;
  // One tree without drives: nothing changes.
  void MakeDriveCurrent(const std::string&) override {}
  // Measured on the nearest folder of the path that exists.
  std::optional<std::int64_t> FreeBytesAvailable(const std::string& path) override;
};

}  // namespace olma
