// A stand-in for a running product program under Wine: shows one window with the class and
// title given and appends "shown <title>" to the record file; when it is asked to close, it
// appends "closed <title>" and ends. Without a close request it ends after a minute.
//   product-window.exe CLASS TITLE RECORD
#include <windows.h>
// The argument splitter needs the basic types first.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT_PTR kGiveUpTimer = 1;
constexpr UINT kGiveUpMs = 60'000;

struct Shown {
  std::wstring title;
  std::wstring record_path;
};

void Record(const Shown& shown, const char* what) {
  FILE* out = _wfopen(shown.record_path.c_str(), L"ab");
  if (!out) return;
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, shown.title.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string title(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, shown.title.c_str(), -1, title.data(), size, nullptr, nullptr);
  std::fprintf(out, "%s %s\n", what, title.c_str());
  std::fclose(out);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      if (const auto* shown =
              reinterpret_cast<const Shown*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        Record(*shown, "closed");
      }
      DestroyWindow(window);
      return 0;
    case WM_TIMER:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int main() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count != 4) return 64;
  const Shown shown{arguments[2], arguments[3]};

  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = arguments[1];
  if (!RegisterClassW(&window_class)) return 2;
  const HWND window = CreateWindowW(arguments[1], arguments[2], WS_OVERLAPPEDWINDOW, 40, 40, 320,
                                    200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return 3;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&shown));
  ShowWindow(window, SW_SHOW);
  Record(shown, "shown");
  SetTimer(window, kGiveUpTimer, kGiveUpMs, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  LocalFree(arguments);
  return 0;
}
