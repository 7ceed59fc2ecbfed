/*
 * Builds a top-level window holding a read-only, multi-line edit control and adds each trace line
 * to the end of its text. The constructor registers the class, creates the frame, then stores
 * `this` in the window's user data so that the static Proc can reach the object. Proc keeps the
 * edit filling the client area, hides the window instead of closing it, and re-creates the font
 * when the DPI changes. The destructor clears that pointer before destroying the window.
 */
#include "platform/win32/win32_trace_window.h"

#include "platform/win32/win32_api.h"

#include "platform/win32/win32_dpi.h"
#include "platform/win32/win32_program_icon.h"
#include "platform/win32/win32_text.h"

namespace olma {
namespace {

constexpr wchar_t kTraceWindowClass[] = L"OlmaTrace";
// At 96 dots per inch; the window grows with its DPI as the forms do.
constexpr int kWidth = 640;
constexpr int kHeight = 420;
constexpr int kFontHeight = 13;

}  // namespace

Win32TraceWindow::Win32TraceWindow() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW trace_class{};
  trace_class.cbSize = sizeof trace_class;
  trace_class.lpfnWndProc = &Win32TraceWindow::Proc;
  trace_class.hInstance = instance;
  trace_class.hIcon = ProgramIcon(false);
  trace_class.hIconSm = ProgramIcon(true);
  trace_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  trace_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  trace_class.lpszClassName = kTraceWindowClass;
  // A second toolkit in the process finds the class already there.
  RegisterClassExW(&trace_class);

  window_ = CreateWindowExW(0, kTraceWindowClass, L"Trace", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  if (!window_) return;
  // Set only after CreateWindowExW returns, so messages sent during creation find no object and
  // Proc passes them to DefWindowProcW.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  text_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                              ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                          0, 0, 0, 0, window_, nullptr, instance, nullptr);
  // Without a limit of its own the text would stop growing at 32 KB.
  SendMessageW(text_, EM_SETLIMITTEXT, 0, 0);
  // The frame was created at the 96-DPI size and is resized here once its real DPI is known.
  const UINT dpi = WindowDpi(window_);
  SetWindowPos(window_, nullptr, 0, 0, ScaledToDpi(kWidth, dpi), ScaledToDpi(kHeight, dpi),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ApplyFont(dpi);
  RECT client{};
  GetClientRect(window_, &client);
  // FALSE because the window is not shown yet, so nothing needs repainting.
  MoveWindow(text_, 0, 0, client.right, client.bottom, FALSE);
}

void Win32TraceWindow::ApplyFont(UINT dpi) {
  // A negative height asks for the character height rather than the cell height.
  const HFONT font = CreateFontW(-ScaledToDpi(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                 FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Consolas");
  if (!font) return;
  // The edit gets the new font before the old one is deleted, so it never holds a deleted font; if
  // creation fails, the old font stays in use.
  SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (font_) DeleteObject(font_);
  font_ = font;
}

Win32TraceWindow::~Win32TraceWindow() {
  if (window_) {
    // Messages sent while the window is being destroyed then go straight to DefWindowProcW, not to
    // an object that is being torn down.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (font_) DeleteObject(font_);
}

void Win32TraceWindow::Show(bool shown) {
  if (!window_) return;
  // Showing it does not take the activation away from the form in use.
  ShowWindow(window_, shown ? SW_SHOWNOACTIVATE : SW_HIDE);
}

bool Win32TraceWindow::shown() const {
  return window_ && IsWindowVisible(window_);
}

void Win32TraceWindow::Append(const std::string& line) {
  if (!text_) return;
  const std::wstring added = Wide(line) + L"\r\n";
  // Selecting the empty range at the end and replacing it inserts the line there, without reading
  // back or resetting the whole text; FALSE makes the insertion not undoable.
  const LRESULT length = SendMessageW(text_, WM_GETTEXTLENGTH, 0, 0);
  SendMessageW(text_, EM_SETSEL, static_cast<WPARAM>(length), length);
  SendMessageW(text_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
}

LRESULT CALLBACK Win32TraceWindow::Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Win32TraceWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self) {
    switch (message) {
      case WM_CLOSE:
        self->Show(false);
        // Returning without DefWindowProcW keeps the window alive, so later lines still have
        // somewhere to go.
        return 0;
      case WM_SIZE:
        if (self->text_) MoveWindow(self->text_, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
        return 0;
      case WM_DPICHANGED: {
        // HIWORD(wparam) is the new DPI, and lparam points to the size and place the system
        // suggests for it.
        self->ApplyFont(HIWORD(wparam));
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace olma
