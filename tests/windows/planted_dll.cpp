// A DLL planted beside the launcher under the names of system DLLs: loaded, it appends its
// own path to the file named by OLMA_PLANTED_MARKER. The launcher must never load it.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t marker[MAX_PATH + 1] = {};
  if (GetEnvironmentVariableW(L"OLMA_PLANTED_MARKER", marker, MAX_PATH + 1) == 0) return TRUE;
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  char line[4 * MAX_PATH + 2] = {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(length), line,
                                       sizeof line - 2, nullptr, nullptr);
  line[size] = '\n';
  const HANDLE file = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return TRUE;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(size + 1), &written, nullptr);
  CloseHandle(file);
  return TRUE;
}
