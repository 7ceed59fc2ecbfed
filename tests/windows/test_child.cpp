// A program for the Windows backends' tests to start. Its options act in order:
//   --record FILE   writes the command line it was started with to FILE
//   --record-folder FILE  writes its working folder to FILE
//   --wait-for FILE waits until FILE exists
//   --exit CODE     ends with CODE (else 0)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

bool Record(const wchar_t* path) {
  FILE* out = _wfopen(path, L"wb");
  if (!out) return false;
  const wchar_t* line = GetCommandLineW();
  const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  bool written = true;
  if (size > 1) {
    char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
    WideCharToMultiByte(CP_UTF8, 0, line, -1, text, size, nullptr, nullptr);
    written = std::fputs(text, out) >= 0;
    std::free(text);
  }
  return std::fclose(out) == 0 && written;
}

bool RecordFolder(const wchar_t* path) {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, folder);
  FILE* out = _wfopen(path, L"wb");
  if (!out) return false;
  char text[4 * MAX_PATH + 4] = {};
  WideCharToMultiByte(CP_UTF8, 0, folder, static_cast<int>(length), text, sizeof text - 1, nullptr,
                      nullptr);
  const bool written = std::fputs(text, out) >= 0;
  return std::fclose(out) == 0 && written;
}

void WaitFor(const wchar_t* path) {
  while (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) Sleep(10);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int code = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const wchar_t* option = argv[i];
    const wchar_t* value = argv[i + 1];
    if (std::wcscmp(option, L"--record") == 0) {
      if (!Record(value)) return 120;
    } else if (std::wcscmp(option, L"--record-folder") == 0) {
      if (!RecordFolder(value)) return 121;
    } else if (std::wcscmp(option, L"--wait-for") == 0) {
      WaitFor(value);
    } else if (std::wcscmp(option, L"--exit") == 0) {
      code = static_cast<int>(std::wcstoul(value, nullptr, 10));
    }
  }
  return code;
}
