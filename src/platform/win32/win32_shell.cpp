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
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"open", Wide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // Values above 32 mean success.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace olma
