/*
 * Gives the launcher files and folders through the wide Windows calls. Paths arrive as UTF-8 and
 * are widened by Wide before each call, and paths read back pass through Utf8. Each reader and
 * writer owns one handle and moves data in chunks of at most 1 GiB. Text lines are written to a
 * temporary file that is then moved over the target, so a failed write leaves the old file as it
 * was. Free space is measured on the root of the drive that a path names.
 */
#include "platform/win32/win32_files.h"

#include "platform/win32/win32_api.h"

#include <algorithm>
#include <limits>

#include "platform/common/text_lines.h"
#include "platform/win32/win32_text.h"

namespace olma {
namespace {

// ReadFile and WriteFile move at most this much per call.
constexpr DWORD kMaxChunk = 1 << 30;

// Owns the handle it is given and closes it when destroyed; copying is deleted so that only one
// owner closes it.
class Win32FileReader : public FileReader {
 public:
  explicit Win32FileReader(HANDLE file) : file_(file) {}
  ~Win32FileReader() override { CloseHandle(file_); }
  Win32FileReader(const Win32FileReader&) = delete;
  Win32FileReader& operator=(const Win32FileReader&) = delete;

  // A size that cannot be read is reported as 0, the same as for an empty file.
  std::int64_t Length() override {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file_, &size) ? size.QuadPart : 0;
  }

  // Loops until size bytes are in, or until ReadFile fails or reads 0 bytes at end of file; for
  // example, 3 GiB arrives in three 1 GiB chunks, and a shorter count means end of file or
  // failure.
  std::size_t Read(void* buffer, std::size_t size) override {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, kMaxChunk));
      if (!ReadFile(file_, out + done, want, &got, nullptr) || got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  HANDLE file_;
};

// Close sets the handle to INVALID_HANDLE_VALUE, so the destructor's later Close does nothing.
class Win32FileWriter : public FileWriter {
 public:
  explicit Win32FileWriter(HANDLE file) : file_(file) {}
  ~Win32FileWriter() override { Close(); }
  Win32FileWriter(const Win32FileWriter&) = delete;
  Win32FileWriter& operator=(const Win32FileWriter&) = delete;

  // False on a failed or zero-byte write and on a closed writer; a size of 0 on an open writer
  // gives true.
  bool Write(const void* data, std::size_t size) override {
    const auto* in = static_cast<const char*>(data);
    while (size > 0 && file_ != INVALID_HANDLE_VALUE) {
      DWORD done = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, kMaxChunk));
      if (!WriteFile(file_, in, want, &done, nullptr) || done == 0) return false;
      in += done;
      size -= done;
    }
    return file_ != INVALID_HANDLE_VALUE;
  }

  // Only the first call reports CloseHandle's result; later calls give true.
  bool Close() override {
    if (file_ == INVALID_HANDLE_VALUE) return true;
    const bool closed = CloseHandle(file_) != 0;
    file_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE file_;
};

bool IsFolderAttribute(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The command interpreter reads a batch file (the text files the launcher writes) in the
// OEM code page, so the text is written in it. Text with a letter that code page lacks is
// written as UTF-8 behind a first line that switches the interpreter to UTF-8.
std::string InterpreterText(const std::string& utf8) {
  const std::wstring wide = Wide(utf8);
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  BOOL lacking = FALSE;
  // lacking reports whether any character would need the default character; WC_NO_BEST_FIT_CHARS
  // keeps a look-alike from counting as exact.
  const int needed = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr,
                                         0, nullptr, &lacking);
  if (needed > 0 && !lacking) {
    std::string oem(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), size, oem.data(), needed,
                        nullptr, nullptr);
    return oem;
  }
  // The @ keeps the interpreter from echoing the switch, and >nul drops its code page message.
  return "@chcp 65001 >nul\r\n" + utf8;
}

}  // namespace

// False for a folder as well as for a missing path.
bool Win32Files::FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !IsFolderAttribute(attributes);
}

std::unique_ptr<FileReader> Win32Files::OpenRead(const std::string& path) {
  const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32FileReader>(file);
}

std::unique_ptr<FileWriter> Win32Files::OpenWrite(const std::string& path) {
  // CREATE_ALWAYS truncates an existing file, and share mode 0 keeps others from opening it until
  // it is closed.
  const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32FileWriter>(file);
}

// Nothing is changed here; the result only says whether the file exists.
bool Win32Files::MakeExecutable(const std::string& path) {
  return FileExists(path);
}

std::optional<std::vector<std::string>> Win32Files::ReadTextLines(const std::string& path) {
  auto reader = OpenRead(path);
  if (!reader) return std::nullopt;
  return ReadLines(*reader);
}

bool Win32Files::WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string content;
  // Every line ends with CRLF, the last included: {"a","b"} gives "a\r\nb\r\n".
  for (const auto& line : lines) content += line + "\r\n";
  content = InterpreterText(content);
  const std::string temporary = path + ".tmp";
  {
    // The scope closes the handle, which was opened without sharing, before MoveFileExW moves the
    // file.
    auto writer = OpenWrite(temporary);
    if (!writer) return false;
    if (!writer->Write(content.data(), content.size()) || !writer->Close()) {
      RemoveFile(temporary);
      return false;
    }
  }
  // MOVEFILE_WRITE_THROUGH returns only once the move is on disk.
  if (!MoveFileExW(Wide(temporary).c_str(), Wide(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    RemoveFile(temporary);
    return false;
  }
  return true;
}

bool Win32Files::RemoveFile(const std::string& path) {
  return DeleteFileW(Wide(path).c_str()) != 0;
}

bool Win32Files::RenameFile(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// Creates one level only, and gives false when the folder already exists.
bool Win32Files::CreateFolder(const std::string& path) {
  return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
}

std::string Win32Files::CurrentDirectory() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring wide(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, wide.data());
  // The size asked for counts the terminating null and the length returned does not, so a length
  // that reaches needed means the folder changed between the two calls.
  if (length == 0 || length >= needed) return {};
  wide.resize(length);
  std::string folder = Utf8(wide);
  // A drive's root keeps its separator ("C:\"); other folders have none.
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}

std::string Win32Files::ProgramFolder() {
  std::wstring module(MAX_PATH, L'\0');
  // A length equal to the buffer means truncation, so the buffer doubles: 260, 520, 1040
  // characters.
  while (true) {
    const DWORD length =
        GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (length == 0) return {};
    if (length < module.size()) {
      module.resize(length);
      break;
    }
    module.resize(module.size() * 2);
  }
  const auto separator = module.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return {};
  return Utf8(std::wstring_view(module).substr(0, separator));
}

namespace {

bool IsDriveLetter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// The root of the drive a path names: "X:\\" or "\\\\server\\share\\"; empty when it names none.
std::wstring DriveRoot(const std::wstring& path) {
  // Any path starting with a drive letter gives that drive's root: "C:foo" gives "C:\".
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':')
    return path.substr(0, 2) + L"\\";
  if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' &&
      path[2] != L'.') {
    const auto server_end = path.find(L'\\', 2);
    if (server_end == std::wstring::npos || server_end == 2) return {};
    const auto share_end = path.find(L'\\', server_end + 1);
    // With no separator after the share, npos makes substr take the whole path: "\\srv\docs" gives
    // "\\srv\docs\".
    if (share_end == server_end + 1) return {};
    return path.substr(0, share_end) + L"\\";
  }
  return {};
}

// Measured on the root, which leaves the current folder of every drive as it was.
std::optional<std::int64_t> RootFreeBytes(const std::wstring& root) {
  ULARGE_INTEGER available{};
  // Measures the bytes free to the calling user, which quotas can make fewer than the disk's free
  // space.
  if (root.empty() || !GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) {
    return std::nullopt;
  }
  constexpr auto kMost = std::numeric_limits<std::int64_t>::max();
  return available.QuadPart > static_cast<unsigned long long>(kMost)
             ? kMost
             : static_cast<std::int64_t>(available.QuadPart);
}

}  // namespace

std::optional<std::int64_t> Win32Files::FreeBytesAvailable(const std::string& folder) {
  return RootFreeBytes(DriveRoot(Wide(folder)));
}

std::optional<std::int64_t> Win32Files::FreeBytesOnSystemDrive() {
  wchar_t drive[MAX_PATH + 1] = {};
  // A result above MAX_PATH is the buffer size needed, not a length, so only 1 to MAX_PATH counts
  // as read.
  const DWORD length = GetEnvironmentVariableW(L"SystemDrive", drive, MAX_PATH + 1);
  if (length > 0 && length <= MAX_PATH) {
    if (auto bytes = RootFreeBytes(DriveRoot(drive))) return bytes;
  }
  // Reached when the variable is missing or its root cannot be measured.
  if (GetSystemWindowsDirectoryW(drive, MAX_PATH + 1) == 0) return std::nullopt;
  return RootFreeBytes(DriveRoot(drive));
}

}  // namespace olma
