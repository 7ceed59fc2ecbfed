#pragma once

#include <map>

#include "platform/files.h"

namespace olma {

// Files through the Windows API; paths are UTF-8.
class Win32Files : public Files {
 public:
  Win32Files() = default;
  ~Win32Files() override;
  Win32Files(const Win32Files&) = delete;
  Win32Files& operator=(const Win32Files&) = delete;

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
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool CreateFolder(const std::string& path) override;
  std::string CurrentDirectory() override;
  // From the running program's module file name.
  std::string ProgramFolder() override;
  // Made in the user's temporary folder (GetTempPath), named olma-setup.PID-XXXXXXXX, and
  // marked by a file inside that this object holds open, unshared, and that goes with the
  // last handle to it, however the process ends.
  std::optional<std::string> MakeWorkFolder() override;
  // The mark does not count as content.
  bool RemoveFolderIfEmpty(const std::string& path) override;
  // Looks in the temporary folder; a folder whose mark can be opened has no running launcher.
  std::vector<std::string> RemoveStaleWorkFolders() override;
  // Measured on the root of the folder's drive letter or share.
  std::optional<std::int64_t> FreeBytesAvailable(const std::string& folder) override;
  // %SystemDrive%, else the drive of the Windows folder.
  std::optional<std::int64_t> FreeBytesOnSystemDrive() override;

 private:
  // The open mark of each work folder this object made and has not removed.
  std::map<std::string, void*> work_folder_marks_;
};

}  // namespace olma
