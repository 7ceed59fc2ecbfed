/*
 * Treats a WindowHandle as an HWND cast in both directions, with 0 meaning no window; every method
 * that takes a handle returns nothing or does nothing for 0. A walk starts at the foreground
 * window and steps through the Z order.
 */
#include "platform/win32/win32_window_list.h"

#include "platform/win32/win32_api.h"

#include <vector>

#include "platform/win32/win32_text.h"

namespace olma {
namespace {

constexpr UINT kCloseAnswerMs = 5000;

HWND Native(WindowHandle window) {
  return reinterpret_cast<HWND>(window);
}

WindowHandle Ours(HWND window) {
  return reinterpret_cast<WindowHandle>(window);
}

// The text cut to at most max_bytes, at the start of a character.
std::string CutUtf8(std::string text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

WindowHandle Win32WindowList::FindWindow(std::string_view window_class, std::string_view title) {
  return Ours(FindWindowW(Wide(window_class).c_str(), Wide(title).c_str()));
}

WindowHandle Win32WindowList::StartWindow() {
  return Ours(GetForegroundWindow());
}

WindowHandle Win32WindowList::NextWindow(WindowHandle window) {
  // A null result past the last window becomes 0, which ends the walk.
  return window == 0 ? 0 : Ours(GetWindow(Native(window), GW_HWNDNEXT));
}

WindowHandle Win32WindowList::PreviousWindow(WindowHandle window) {
  return window == 0 ? 0 : Ours(GetWindow(Native(window), GW_HWNDPREV));
}

std::string Win32WindowList::Title(WindowHandle window, std::size_t max_chars) {
  if (window == 0 || max_chars == 0) return {};
  // One extra slot for the terminator that GetWindowTextW counts, so up to max_chars UTF-16 units
  // are read.
  std::vector<wchar_t> buffer(max_chars + 1, L'\0');
  const int length = GetWindowTextW(Native(window), buffer.data(), static_cast<int>(buffer.size()));
  if (length <= 0) return {};
  // UTF-8 can need more bytes than there were units: 143 units of "é" give 286 bytes, cut to 142.
  return CutUtf8(Utf8(std::wstring_view(buffer.data(), static_cast<std::size_t>(length))),
                 max_chars);
}

void Win32WindowList::SendCloseRequest(WindowHandle window) {
  if (window == 0) return;
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(Native(window), WM_CLOSE, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                      kCloseAnswerMs, &answer);
}

void Win32WindowList::BringToTop(WindowHandle window) {
  if (window == 0) return;
  // Without SWP_NOACTIVATE, the window is also activated.
  SetWindowPos(Native(window), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

}  // namespace olma
