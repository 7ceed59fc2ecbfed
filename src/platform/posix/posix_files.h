#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/files.h"

namespace olma {

class PosixFiles : public Files {
 public:
  // The system drive is the file system of system_folder (the launcher's machine folder).
  explicit PosixFiles(std::string system_folder = "/") : system_folder_(std::move(system_folder)) {}
  ~PosixFiles() override;
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

  bool FileExists(const std::string& path) override;
  std::unique_ptr<FileReader> OpenRead(const std::string& path) override;
  std::unique_ptr<FileWriter> OpenWrite(const std::string& path) override;
  bool MakeExecutable(const std::string& path) override;
  std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) override;
  // Written whole and then renamed into place.
  bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) override;
  bool RemoveFile(const std::string& path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool CreateFolder(const std::string& path) override;
  std::string CurrentDirectory() override;
  // From /proc/self/exe.
  std::string ProgramFolder() override;
  // Made under $TMPDIR, else /tmp, named olma-setup.PID-XXXXXX, and held by an advisory lock
  // on the folder, which the system lets go when the process ends.
  std::optional<std::string> MakeWorkFolder() override;
  bool RemoveFolderIfEmpty(const std::string& path) override;
  // Looks in $TMPDIR and /tmp; a folder whose lock can be taken has no running launcher.
  std::vector<std::string> RemoveStaleWorkFolders() override;
  // Measured on the nearest folder of the path that exists. One tree without drives: only a
  // folder below the root names one.
  std::optional<std::int64_t> FreeBytesAvailable(const std::string& folder) override;
  std::optional<std::int64_t> FreeBytesOnSystemDrive() override;

 private:
  std::string system_folder_;
  // The locked descriptor of each work folder this object made and has not removed.
  std::map<std::string, int> work_folder_locks_;
};

}  // namespace olma
