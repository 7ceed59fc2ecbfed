#include "platform/win32/win32_shell.h"

#include "platform/win32/win32_api.h"
// The shell's headers need the basic types first.
#include <shellapi.h>
#include <shlobj.h>

#include "platform/win32/win32_text.h"

namespace olma {

std::optional<std::string> Win32Shell::CommonAppDataFolder() {
  LPITEMIDLIST list = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, CSIDL_COMMON_APPDATA, &list) != S_OK || !list) {
    return std::nullopt;
  }
  wchar_t path[MAX_PATH + 1] = {};
  const bool found = SHGetPathFromIDListW(list, path) != FALSE;
  CoTaskMemFree(list);
  if (!found || path[0] == L'\0') return std::nullopt;
  std::string folder = Utf8(path);
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}

bool Win32Shell::OpenDocument(const std::string& path) {
  const std::wstring document = Wide(path);
  // The program starts in the document's folder, not wherever the launcher happens to be.
  const std::wstring folder = document.substr(0, document.find_last_of(L"\\/") + 1);
  SHELLEXECUTEINFOW execute{};
  execute.cbSize = sizeof execute;
  // The call returns once the program is started, and failures come back to us, not as a
  // box of the shell's own.
  execute.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  execute.lpVerb = L"open";
  execute.lpFile = document.c_str();
  execute.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  execute.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&execute) != FALSE;
}

}  // namespace olma
