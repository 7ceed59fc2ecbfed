// The forms as real windows and the desktop's window list. They need a desktop to make
// windows on (a display); without one they are skipped, or fail where OLMA_REQUIRE_GUI=1.
#include <winsock2.h>

#include "platform/win32/win32_toolkit.h"
#include "platform/win32/win32_window_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/loopback.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_sockets.h"

namespace olma::testing {
namespace {

constexpr std::uint32_t kNotify = 1025;

class Win32Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!toolkit_.usable()) {
      const char* required = std::getenv("OLMA_REQUIRE_GUI");
      if (required != nullptr && std::string(required) == "1") {
        FAIL() << "no desktop to make windows on, and OLMA_REQUIRE_GUI=1";
      }
      GTEST_SKIP() << "no desktop to make windows on (set OLMA_REQUIRE_GUI=1 to fail instead)";
    }
    form_.caption = "OLMA Setup Test " + std::to_string(GetCurrentProcessId());
    form_.controls = {&button_};
    form_.timers = {&timer_};
    button_.caption = "Start";
    form_.Message = [this](WindowHandle, std::uint32_t message, std::uintptr_t wparam,
                           std::intptr_t lparam) {
      if (message == kNotify) messages_.push_back({wparam, lparam});
    };
    form_.Close = [this] { ++closed_; };
    toolkit_.ShowForm(form_);
  }
  void TearDown() override { toolkit_.CloseForm(form_); }

  // Lets the toolkit wait and deliver until done() or five seconds have passed.
  template <typename Done>
  bool RunUntil(Done done) {
    const std::int64_t give_up = clock_.TickMs() + 5000;
    while (!done() && clock_.TickMs() < give_up) toolkit_.WaitEvents(50);
    return done();
  }

  // Another of the launcher's forms, such as the wait form, shown and made the active window.
  bool ShowAnotherFormInFront(Form& other) {
    other.caption = form_.caption + " (wait)";
    toolkit_.ShowForm(other);
    const HWND window = reinterpret_cast<HWND>(toolkit_.Handle(other));
    return RunUntil([&] { return GetForegroundWindow() == window; });
  }

  struct Message {
    std::uintptr_t wparam;
    std::intptr_t lparam;
  };

  Win32Clock clock_;
  Win32Toolkit toolkit_;
  Form form_;
  CommandButton button_;
  Timer timer_;
  std::vector<Message> messages_;
  int closed_ = 0;
};

TEST_F(Win32Desktop, MessagesFromTheFirstUserMessageOnReachTheFormsHandler) {
  const HWND window = reinterpret_cast<HWND>(toolkit_.Handle(form_));
  ASSERT_NE(window, nullptr);
  PostMessageW(window, kNotify, 42, 7);
  ASSERT_TRUE(RunUntil([&] { return !messages_.empty(); }));
  EXPECT_EQ(messages_[0].wparam, 42u);
  EXPECT_EQ(messages_[0].lparam, 7);
}

TEST_F(Win32Desktop, SocketNotificationsArriveThroughTheFormsWindow) {
  Win32Sockets sockets;
  WsaData data;
  ASSERT_EQ(sockets.WSAStartup(kWinsockVersion22, data), 0);
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  const SocketHandle socket =
      sockets.socket(AddressFamily::kInet, SocketType::kStream, SocketProtocol::kTcp);
  ASSERT_EQ(sockets.WSAAsyncSelect(socket, toolkit_.Handle(form_), kNotify, kAllNetworkEvents), 0);
  EXPECT_EQ(sockets.connect(socket, LoopbackAddress(port)), kSocketError);
  ASSERT_TRUE(RunUntil([&] { return !messages_.empty(); }));
  EXPECT_EQ(static_cast<SocketHandle>(messages_[0].wparam), socket);
  EXPECT_EQ(SelectEvent(messages_[0].lparam), kFdConnect);
  EXPECT_EQ(SelectError(messages_[0].lparam), 0);
  sockets.closesocket(socket);
}

TEST_F(Win32Desktop, TimersTickAndButtonsClickThroughTheirWindows) {
  int ticks = 0;
  timer_.SetInterval(20);
  timer_.SetEnabled(true);
  timer_.Tick = [&] {
    if (++ticks == 2) timer_.SetEnabled(false);
  };
  ASSERT_TRUE(RunUntil([&] { return ticks >= 2; }));
  toolkit_.WaitEvents(100);
  EXPECT_EQ(ticks, 2);

  int clicks = 0;
  button_.Click = [&] { ++clicks; };
  const HWND form_window = reinterpret_cast<HWND>(toolkit_.Handle(form_));
  const HWND button = FindWindowExW(form_window, nullptr, L"Button", L"Start");
  ASSERT_NE(button, nullptr);
  SendMessageW(button, BM_CLICK, 0, 0);
  ASSERT_TRUE(RunUntil([&] { return clicks == 1; }));
  // A disabled button takes no click.
  button_.SetEnabled(false);
  toolkit_.DoEvents();
  EXPECT_FALSE(IsWindowEnabled(button));
}

// An event round touches only what the launcher marked as changed: a window text that
// nothing marked stays as it is, a changed caption reaches its window in the next round.
TEST_F(Win32Desktop, EventRoundsBringUpToDateOnlyWhatChanged) {
  const HWND form_window = reinterpret_cast<HWND>(toolkit_.Handle(form_));
  const HWND button = FindWindowExW(form_window, nullptr, L"Button", L"Start");
  ASSERT_NE(button, nullptr);
  SetWindowTextW(button, L"Untouched");
  toolkit_.DoEvents();
  toolkit_.WaitEvents(0);
  wchar_t text[32] = {};
  GetWindowTextW(button, text, 32);
  EXPECT_STREQ(text, L"Untouched");

  button_.SetCaption("Go");
  toolkit_.DoEvents();
  GetWindowTextW(button, text, 32);
  EXPECT_STREQ(text, L"Go");
}

// What a second start does: the main form (the form the person can close) comes to the
// front over the launcher's other forms.
TEST_F(Win32Desktop, ASecondStartBringsTheMainFormToTheFront) {
  Form other;
  ASSERT_TRUE(ShowAnotherFormInFront(other));
  BringRunningMainFormToFront();
  const HWND main_window = reinterpret_cast<HWND>(toolkit_.Handle(form_));
  EXPECT_TRUE(RunUntil([&] { return GetForegroundWindow() == main_window; }));
  toolkit_.CloseForm(other);
}

// A box open over the main form: the second start brings the box, which the person must
// answer first, not the disabled form behind it.
TEST_F(Win32Desktop, ASecondStartBringsTheMainFormsOpenBoxToTheFront) {
  const HWND main_window = reinterpret_cast<HWND>(toolkit_.Handle(form_));
  const HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME, L"STATIC", L"box", WS_POPUP | WS_CAPTION,
                                   10, 10, 200, 100, main_window, nullptr, nullptr, nullptr);
  ASSERT_NE(box, nullptr);
  ShowWindow(box, SW_SHOW);
  SetForegroundWindow(box);
  ASSERT_TRUE(RunUntil([&] { return GetForegroundWindow() == box; }));
  EnableWindow(main_window, FALSE);
  Form other;
  ASSERT_TRUE(ShowAnotherFormInFront(other));

  BringRunningMainFormToFront();

  EXPECT_TRUE(RunUntil([&] { return GetForegroundWindow() == box; }));
  EnableWindow(main_window, TRUE);
  DestroyWindow(box);
  toolkit_.CloseForm(other);
}

TEST_F(Win32Desktop, TheWindowListFindsTheFormReadsItsTitleAndClosesIt) {
  Win32WindowList windows;
  const WindowHandle found = windows.FindWindow("OlmaForm", form_.caption);
  EXPECT_EQ(found, toolkit_.Handle(form_));
  EXPECT_EQ(windows.FindWindow("OlmaForm", form_.caption + " (another)"), 0);
  EXPECT_EQ(windows.Title(found, 143), form_.caption);
  EXPECT_EQ(windows.Title(found, 4), "OLMA");
  EXPECT_EQ(windows.Title(0, 143), "");
  EXPECT_EQ(windows.NextWindow(0), 0);
  EXPECT_EQ(windows.PreviousWindow(0), 0);

  // The walk through the z-order from the foreground window reaches the form.
  bool walked_to_form = false;
  for (WindowHandle window = windows.StartWindow(); window != 0 && !walked_to_form;
       window = windows.NextWindow(window)) {
    walked_to_form = window == found;
  }
  for (WindowHandle window = windows.StartWindow(); window != 0 && !walked_to_form;
       window = windows.PreviousWindow(window)) {
    walked_to_form = window == found;
  }
  EXPECT_TRUE(walked_to_form);

  windows.BringToTop(found);
  windows.SendCloseRequest(found);
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(form_.loaded);
  EXPECT_EQ(windows.FindWindow("OlmaForm", form_.caption), 0);
}

}  // namespace
}  // namespace olma::testing
