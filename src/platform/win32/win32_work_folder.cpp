#include <algorithm>
#include <random>
#include <string_view>

#include "platform/common/work_folder_name.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_text.h"

namespace olma {
namespace {

// olma-setup.PID-XXXXXXXX: the process's number for a person who looks, eight random
// characters that another program of the same user cannot guess in advance.
constexpr std::size_t kRandomPartSize = 8;
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
// Inside every work folder while its launcher runs.
constexpr char kMarkName[] = "olma-setup.mark";

// The user's temporary folder, ending in a backslash.
std::optional<std::string> TemporaryFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  std::string parent = Utf8(std::wstring_view(temp, length));
  if (parent.back() != '\\') parent += '\\';
  return parent;
}

bool IsWorkFolderName(std::string_view name) {
  return olma::IsWorkFolderName(name, kRandomPartSize, kDigits);
}

// The folder's mark, open for this handle alone and deleted with it. CREATE_NEW makes it in
// a fresh folder; OPEN_ALWAYS takes over a folder whose launcher is gone, and fails with a
// sharing violation while that launcher runs.
HANDLE OpenMark(const std::string& folder, DWORD disposition) {
  return CreateFileW(Wide(folder + '\\' + kMarkName).c_str(), GENERIC_READ | DELETE, 0, nullptr,
                     disposition, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// Calls `visit` with the name and attributes of every entry of the folder but "." and "..".
template <typename Visit>
void ForEachEntry(const std::string& folder, Visit visit) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(Wide(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") visit(Utf8(name), found.dwFileAttributes);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

bool HoldsOnlyItsMark(const std::string& folder) {
  bool only_mark = true;
  ForEachEntry(folder, [&](const std::string& name, DWORD) { only_mark &= name == kMarkName; });
  return only_mark;
}

}  // namespace

Win32Files::~Win32Files() {
  for (const auto& [path, mark] : work_folder_marks_) CloseHandle(mark);
}

std::optional<std::string> Win32Files::MakeWorkFolder() {
  const auto parent = TemporaryFolder();
  if (!parent) return std::nullopt;
  // The temporary folder is the user's own; a fresh, unguessable name keeps another program
  // of the same user from preparing the folder in advance.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path =
        *parent + std::string(kWorkFolderPrefix) + std::to_string(GetCurrentProcessId()) + "-";
    for (std::size_t i = 0; i < kRandomPartSize; ++i) path += kDigits[random() % 36];
    if (!CreateDirectoryW(Wide(path).c_str(), nullptr)) {
      if (GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
      continue;
    }
    // Fails when a clean-up that started in the same moment took the folder: it removes it.
    const HANDLE mark = OpenMark(path, CREATE_NEW);
    if (mark != INVALID_HANDLE_VALUE) {
      work_folder_marks_[path] = mark;
      return path;
    }
  }
  return std::nullopt;
}

bool Win32Files::RemoveFolderIfEmpty(const std::string& path) {
  const auto held = work_folder_marks_.find(path);
  if (held != work_folder_marks_.end()) {
    if (!HoldsOnlyItsMark(path)) return false;
    CloseHandle(held->second);
    work_folder_marks_.erase(held);
  }
  return RemoveDirectoryW(Wide(path).c_str()) != 0;
}

std::vector<std::string> Win32Files::RemoveStaleWorkFolders() {
  std::vector<std::string> removed;
  const auto parent = TemporaryFolder();
  if (!parent) return removed;
  std::vector<std::string> candidates;
  ForEachEntry(parent->substr(0, parent->size() - 1),
               [&](const std::string& name, DWORD attributes) {
                 const bool plain_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
                 if (plain_folder && IsWorkFolderName(name)) candidates.push_back(*parent + name);
               });
  for (const std::string& folder : candidates) {
    if (work_folder_marks_.contains(folder)) continue;
    const HANDLE mark = OpenMark(folder, OPEN_ALWAYS);
    if (mark == INVALID_HANDLE_VALUE) continue;
    ForEachEntry(folder, [&](const std::string& name, DWORD attributes) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && name != kMarkName) {
        DeleteFileW(Wide(folder + '\\' + name).c_str());
      }
    });
    CloseHandle(mark);
    if (RemoveDirectoryW(Wide(folder).c_str())) removed.push_back(folder);
  }
  return removed;
}

}  // namespace olma
