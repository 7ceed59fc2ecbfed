#include <io.h>
#include "platform/win32/win32_api.h"

#include <algorithm>
#include <vector>

#include "platform/headless/headless_system.h"
#include "platform/win32/win32_queue_look.h"

namespace olma {
namespace {

constexpr char kFormWindowClass[] = "OlmaHeadlessForm";
// Keyboard, mouse, posted and sent messages, timers, painting and hot keys end a wait.
constexpr DWORD kWakeMask = 0xFF;
// A pipe cannot be waited on: while one is watched, the wait looks again this often.
constexpr DWORD kPipeLookMs = 50;

LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* sink = reinterpret_cast<MessageSink*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (sink != nullptr && message >= WM_USER) {
    sink->DeliverMessage(reinterpret_cast<WindowHandle>(window), message, wparam, lparam);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// Forms without windows on the screen still get real window handles (message-only
// windows), so that socket notifications reach them as on any form.
class Win32HeadlessSystem : public HeadlessSystem {
 public:
  Win32HeadlessSystem(MessageSink& sink, int input_fd)
      : sink_(sink), input_(reinterpret_cast<HANDLE>(_get_osfhandle(input_fd))) {
    WNDCLASSA form_class{};
    form_class.lpfnWndProc = FormWindowProc;
    form_class.hInstance = GetModuleHandleA(nullptr);
    form_class.lpszClassName = kFormWindowClass;
    // A second toolkit in the process finds the class already there.
    RegisterClassA(&form_class);
  }

  WindowHandle NewFormHandle() override {
    HWND window = CreateWindowExA(0, kFormWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) return 0;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&sink_));
    return reinterpret_cast<WindowHandle>(window);
  }

  void ReleaseFormHandle(WindowHandle window) override {
    if (window != 0) DestroyWindow(reinterpret_cast<HWND>(window));
  }

  void PumpMessages() override {
    if (!look_.Due()) return;
    // One look at the queue when nothing waits: taking a message costs far more.
    if (HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0) return;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }

  bool Wait(const WaitList& waits, bool watch_input, int timeout_ms) override {
    std::vector<HANDLE> handles;
    for (std::intptr_t object : waits.signalled) {
      if (handles.size() < MAXIMUM_WAIT_OBJECTS - 1)
        handles.push_back(reinterpret_cast<HANDLE>(object));
    }
    DWORD wait_ms = static_cast<DWORD>(std::max(0, timeout_ms));
    if (watch_input) {
      if (InputHasData()) {
        wait_ms = 0;
      } else if (IsConsole() && handles.size() < MAXIMUM_WAIT_OBJECTS - 1) {
        handles.push_back(input_);
      } else {
        wait_ms = std::min(wait_ms, kPipeLookMs);
      }
    }
    // Messages already in the queue also end the wait, not only those that arrive now.
    const DWORD result =
        MsgWaitForMultipleObjectsEx(static_cast<DWORD>(handles.size()), handles.data(), wait_ms,
                                    kWakeMask, MWMO_INPUTAVAILABLE);
    look_.Force();
    return result != WAIT_FAILED;
  }

  InputRead ReadInput(std::string& buffer, bool block) override {
    if (input_ == INVALID_HANDLE_VALUE || input_ == nullptr) return InputRead::kClosed;
    if (!block && !InputHasData()) return InputRead::kNothingYet;
    char chunk[256];
    DWORD got = 0;
    if (!ReadFile(input_, chunk, sizeof chunk, &got, nullptr) || got == 0) {
      return InputRead::kClosed;
    }
    buffer.append(chunk, got);
    return InputRead::kData;
  }

 private:
  bool IsConsole() const { return GetFileType(input_) == FILE_TYPE_CHAR; }

  // Whether a read would return at once: data, or the end of the input.
  bool InputHasData() const {
    if (input_ == INVALID_HANDLE_VALUE || input_ == nullptr) return true;
    switch (GetFileType(input_)) {
      case FILE_TYPE_PIPE: {
        DWORD available = 0;
        // A pipe whose writer is gone reads as its end.
        if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) return true;
        return available > 0;
      }
      case FILE_TYPE_CHAR:
        return ConsoleLineTyped();
      default:
        return true;
    }
  }

  // A console read returns only with a whole line: one is there once Enter was pressed.
  bool ConsoleLineTyped() const {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &count) || count == 0) return false;
    std::vector<INPUT_RECORD> records(count);
    DWORD read = 0;
    if (!PeekConsoleInputA(input_, records.data(), count, &read)) return false;
    return std::any_of(records.begin(), records.begin() + read, [](const INPUT_RECORD& record) {
      return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
             record.Event.KeyEvent.uChar.AsciiChar == '\r';
    });
  }

  MessageSink& sink_;
  HANDLE input_;
  QueueLook look_;
};

}  // namespace

std::unique_ptr<HeadlessSystem> MakeHeadlessSystem(MessageSink& sink, int input_fd) {
  return std::make_unique<Win32HeadlessSystem>(sink, input_fd);
}

}  // namespace olma
