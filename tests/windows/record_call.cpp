// A stand-in for the product's setup program under Wine: writes the command line it was
// started with to the file named by OLMA_CALL_RECORD, waits while the file named by
// OLMA_CALL_HOLD is absent (when it is set), and ends with the code in OLMA_CALL_EXIT (0
// without it).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
  wchar_t record[MAX_PATH + 1] = {};
  if (GetEnvironmentVariableW(L"OLMA_CALL_RECORD", record, MAX_PATH + 1) == 0) return 2;
  FILE* out = _wfopen(record, L"ab");
  if (!out) return 3;
  const wchar_t* line = GetCommandLineW();
  const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  if (size > 1) {
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), size, nullptr, nullptr);
    std::fprintf(out, "%s\n", text.c_str());
  }
  if (std::fclose(out) != 0) return 4;
  wchar_t hold[MAX_PATH + 1] = {};
  if (GetEnvironmentVariableW(L"OLMA_CALL_HOLD", hold, MAX_PATH + 1) != 0) {
    while (GetFileAttributesW(hold) == INVALID_FILE_ATTRIBUTES) Sleep(50);
  }
  wchar_t code[16] = {};
  if (GetEnvironmentVariableW(L"OLMA_CALL_EXIT", code, 16) == 0) return 0;
  return static_cast<int>(std::wcstoul(code, nullptr, 10));
}
