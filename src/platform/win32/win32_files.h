#pragma once

#include "platform/files.h"

namespace olma {

// Files through the Windows API; paths are UTF-8.
class Win32Files : public Files {
 public:
  bool FileExists(const std::string& path) override;
  std::unique_ptr<FileReader> OpenRead(const std::string& path) override;
  std::unique_ptr<FileWriter> OpenWrite(const std::string& path) override;
  // Windows starts any program file: nothing to change, true when the file is there.
  bool MakeExecutable(const std::string& path) override;
  std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) override;
  // Lines end in CR LF, in the OEM code page that the command interpreter reads batch
  // files in (UTF-8 behind a "chcp 65001" line where that code page lacks a letter);
  // written whole beside the file and then moved over it.
  bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) override;
  bool RemoveFile(const std::string& path) override;
  bool CreateFolder(const std::string& path) override;
  std::string CurrentDirectory() override;
  // From the running program's module file name.
  std::string ProgramFolder() override;
  // Made in the user's temporary folder (GetTempPath).
  std::optional<std::string> MakeWorkFolder() override;
  bool RemoveFolderIfEmpty(const std::string& path) override;
  // A path beginning with a drive letter makes that drive current, at the folder the
  // drive had last; other paths change nothing.
  void MakeDriveCurrent(const std::string& path) override;
  // GetDiskFreeSpaceEx on the path's nearest existing folder.
  std::optional<std::int64_t> FreeBytesAvailable(const std::string& path) override;
};

}  // namespace olma
