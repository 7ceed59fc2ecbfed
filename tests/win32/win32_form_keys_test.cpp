// The main form's keys, as on every Windows dialogue, pressed as a person presses them
// (SendInput, through the system's input queue): which of the launcher's handlers run.
#include "platform/win32/win32_toolkit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_clock.h"
#include "ui/forms.h"

namespace olma::testing {
namespace {

class Win32FormKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!toolkit_.usable()) {
      const char* required = std::getenv("OLMA_REQUIRE_GUI");
      if (required != nullptr && std::string(required) == "1") {
        FAIL() << "no desktop to make windows on, and OLMA_REQUIRE_GUI=1";
      }
      GTEST_SKIP() << "no desktop to make windows on (set OLMA_REQUIRE_GUI=1 to fail instead)";
    }
    MainForm& form = forms_.frm1;
    form.caption = "OLMA Keys Test " + std::to_string(GetCurrentProcessId());
    form.cmd1.caption = "Start installation now...";
    form.lbl4.caption = "Language:";
    form.cb1.AddItem("Deutsch");
    form.cb1.AddItem("English");
    form.cb1.list_index = 0;
    form.cb1.Click = [this] {
      ran_.push_back("cb1_Click " + std::to_string(forms_.frm1.cb1.list_index));
    };
    form.cmd1.Click = [this] { ran_.push_back("cmd1_Click"); };
    form.chk1.Click = [this] {
      ran_.push_back("chk1_Click " + std::to_string(forms_.frm1.chk1.value));
    };
    form.Close = [] {};
    toolkit_.ShowForm(form);
    window_ = reinterpret_cast<HWND>(toolkit_.Handle(form));
    ASSERT_TRUE(RunUntil([&] { return GetForegroundWindow() == window_; }));
  }
  void TearDown() override { toolkit_.CloseForm(forms_.frm1); }

  template <typename Done>
  bool RunUntil(Done done) {
    const std::int64_t give_up = clock_.TickMs() + 5000;
    while (!done() && clock_.TickMs() < give_up) toolkit_.WaitEvents(20);
    return done();
  }

  // Keys go down in order and come up in reverse, as a person holds Shift and presses Tab.
  static void Press(std::vector<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = key;
      inputs.push_back(input);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = *key;
      input.ki.dwFlags = KEYEVENTF_KEYUP;
      inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  }

  // The control with the focus: the combo box by its class, the buttons by their captions.
  static std::string Focused() {
    const HWND focus = GetFocus();
    if (!focus) return "";
    wchar_t text[64] = {};
    GetClassNameW(focus, text, 64);
    if (std::wstring(text) == L"ComboBox") return "cb1";
    GetWindowTextW(focus, text, 64);
    const std::wstring caption = text;
    if (caption == L"Start installation now...") return "cmd1";
    if (caption == L"Trace") return "chk1";
    return "other";
  }

  bool FocusMovesTo(const std::string& name) {
    return RunUntil([&] { return Focused() == name; });
  }

  bool Ran(const std::vector<std::string>& handlers) {
    return RunUntil([&] { return ran_ == handlers; });
  }

  Win32Clock clock_;
  Win32Toolkit toolkit_;
  Forms forms_;
  HWND window_ = nullptr;
  std::vector<std::string> ran_;
};

TEST_F(Win32FormKeys, TabShiftTabArrowsSpaceAndEnterRunTheHandlersOfTheirControls) {
  // Shown, the form has its first control focused.
  EXPECT_EQ(Focused(), "cb1");

  Press({VK_DOWN});
  EXPECT_TRUE(Ran({"cb1_Click 1"})) << ran_.size();
  EXPECT_EQ(forms_.frm1.cb1.list_index, 1);
  Press({VK_UP});
  EXPECT_TRUE(Ran({"cb1_Click 1", "cb1_Click 0"})) << ran_.size();
  ran_.clear();

  Press({VK_TAB});
  EXPECT_TRUE(FocusMovesTo("cmd1")) << Focused();
  Press({VK_TAB});
  EXPECT_TRUE(FocusMovesTo("chk1")) << Focused();
  Press({VK_SPACE});
  EXPECT_TRUE(Ran({"chk1_Click 1"}));
  EXPECT_EQ(SendMessageW(GetFocus(), BM_GETCHECK, 0, 0), BST_CHECKED);
  // The arrows never move the focus off a control of its own group.
  Press({VK_DOWN});
  Press({VK_SPACE});
  EXPECT_TRUE(Ran({"chk1_Click 1", "chk1_Click 0"}));
  EXPECT_EQ(Focused(), "chk1");
  ran_.clear();

  // Enter presses the default button wherever the focus is.
  Press({VK_RETURN});
  EXPECT_TRUE(Ran({"cmd1_Click"}));
  Press({VK_SHIFT, VK_TAB});
  EXPECT_TRUE(FocusMovesTo("cmd1")) << Focused();
  Press({VK_SHIFT, VK_TAB});
  EXPECT_TRUE(FocusMovesTo("cb1")) << Focused();
  Press({VK_RETURN});
  EXPECT_TRUE(Ran({"cmd1_Click", "cmd1_Click"}));
  // Round the form: after the last control comes the first.
  Press({VK_SHIFT, VK_TAB});
  EXPECT_TRUE(FocusMovesTo("chk1")) << Focused();
  Press({VK_TAB});
  EXPECT_TRUE(FocusMovesTo("cb1")) << Focused();
}

TEST_F(Win32FormKeys, TheStartButtonIsTheDefaultButton) {
  const HWND button = FindWindowExW(window_, nullptr, L"Button", L"Start installation now...");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(LOWORD(SendMessageW(window_, DM_GETDEFID, 0, 0)), GetDlgCtrlID(button));
}

TEST_F(Win32FormKeys, AfterAMessageBoxTheFirstControlHasTheFocus) {
  Press({VK_TAB});
  ASSERT_TRUE(FocusMovesTo("cmd1"));
  // A person answers the box with Enter; the box runs its own loop meanwhile.
  std::atomic<bool> answered{false};
  std::thread person([&] {
    for (int i = 0; i < 500 && !answered; ++i) {
      const HWND box = FindWindowW(L"#32770", L"Keys test box");
      if (box && GetForegroundWindow() == box) {
        Press({VK_RETURN});
        return;
      }
      Sleep(10);
    }
  });
  const MessageBoxAnswer answer =
      toolkit_.MessageBox("Press Enter", "Keys test box", MessageBoxButtons::kOk);
  answered = true;
  person.join();
  EXPECT_EQ(answer, MessageBoxAnswer::kOk);
  EXPECT_TRUE(FocusMovesTo("cb1")) << Focused();
  EXPECT_TRUE(ran_.empty());
}

}  // namespace
}  // namespace olma::testing
