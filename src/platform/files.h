#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace olma {

// The native separator: a folder path in the launcher ends in it.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

class FileReader {
 public:
  virtual ~FileReader() = default;
  virtual std::int64_t Length() = 0;
  // Reads up to size bytes; 0 at the end of the file or on a read error.
  virtual std::size_t Read(void* buffer, std::size_t size) = 0;
};

class FileWriter {
 public:
  virtual ~FileWriter() = default;
  // False when not every byte could be written (a full disk, say).
  virtual bool Write(const void* data, std::size_t size) = 0;
  // Closes the file; false when its last bytes could not be written.
  virtual bool Close() = 0;
};

class Files {
 public:
  virtual ~Files() = default;

  // True for an existing regular file (not a folder).
  virtual bool FileExists(const std::string& path) = 0;
  // nullptr when the file cannot be opened.
  virtual std::unique_ptr<FileReader> OpenRead(const std::string& path) = 0;
  // The file created or emptied; nullptr when that fails.
  virtual std::unique_ptr<FileWriter> OpenWrite(const std::string& path) = 0;
  // Lets the file be started as a program, where the system asks for that.
  virtual bool MakeExecutable(const std::string& path) = 0;
  // The lines of a text file with LF or CRLF ends (the line end is not part of a line);
  // nullopt when the file cannot be read.
  virtual std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) = 0;
  // Creates the file anew (an existing one is replaced) with these lines, each ended by the
  // platform's line end. False when it cannot be written.
  virtual bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) = 0;
  // False when the file is missing or cannot be removed.
  virtual bool RemoveFile(const std::string& path) = 0;
  // Gives the file the new name, in the same folder, replacing a file of that name; false
  // when that fails.
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
  // Creating a folder that exists, or whose parent is missing, fails quietly.
  virtual bool CreateFolder(const std::string& path) = 0;
  // The process's current directory, without a trailing separator.
  virtual std::string CurrentDirectory() = 0;
  // The folder that holds the running program's file, without a trailing separator; empty
  // when it cannot be found.
  virtual std::string ProgramFolder() = 0;
  // A fresh folder for the files of one run that only this user can enter, without a
  // trailing separator; nullopt when none can be made. It is marked as held by this process
  // until it is removed or the process ends, however it ends.
  virtual std::optional<std::string> MakeWorkFolder() = 0;
  // False when the folder is not empty or cannot be removed.
  virtual bool RemoveFolderIfEmpty(const std::string& path) = 0;
  // Removes what runs that were ended before their clean-up (killed, or the power gone) left
  // of their work folders: only folders named as MakeWorkFolder names them, of this user,
  // that no running process holds, and of those only the files and the then empty folder.
  // Returns the folders removed.
  virtual std::vector<std::string> RemoveStaleWorkFolders() = 0;
  // The bytes this user may still write on the drive that the folder names (or would hold
  // it, for a folder that does not exist yet), measured without changing the current folder;
  // nullopt when the folder names no drive ("\\", a relative path) or the drive cannot be
  // measured (a drive that is gone, an offline share).
  virtual std::optional<std::int64_t> FreeBytesAvailable(const std::string& folder) = 0;
  // The same for the drive the system itself lives on; nullopt when it cannot be measured.
  virtual std::optional<std::int64_t> FreeBytesOnSystemDrive() = 0;
};

}  // namespace olma
