/*
 * Checks FltkToolkit on a real X display, with a toolkit opened in SetUp for each test. The
 * launcher's side only writes the fields of plain forms and controls. A DoEvents or WaitEvents
 * round carries marked changes into the FLTK widgets, and carries input from widget callbacks back
 * into the controls before it runs their handlers. The person is played from outside, by an
 * XClient sending close requests or pointer clicks, or by a timer's Tick running inside a message
 * box's wait. Widgets are found through the form's X window id and the order of its controls.
 */
#include "platform/fltk/fltk_toolkit.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Text_Display.H>
#include <FL/x.H>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "gui/form_widgets.h"
#include "gui/x_client.h"
#include "gui/xvfb_display.h"
#include "platform/posix/posix_clock.h"
#include "ui/forms.h"

namespace olma {
namespace {

using testing::XClient;

constexpr int kPatienceMs = 10000;

class FltkToolkitTest : public ::testing::Test {
 protected:
  // ASSERT here ends the test before its body when no toolkit opens, with the reason Open gave.
  void SetUp() override {
    OLMA_NEED_DISPLAY();
    std::string reason;
    toolkit_ = FltkToolkit::Open(clock_, reason);
    ASSERT_TRUE(toolkit_) << reason;
  }

  Fl_Window* WindowOf(const Form& form) {
    // NativeWindow gives the form's X window id, and fl_find maps it back to this process's
    // Fl_Window, or nullptr when no shown window has that id.
    return fl_find(static_cast<Window>(toolkit_->NativeWindow(form)));
  }

  template <typename Widget>
  Widget* WidgetOf(const Form& form, const Control& control) {
    return testing::WidgetOf<Widget>(*toolkit_, form, control);
  }

  // A top-level window of this process by its title, nullptr when none is shown.
  static Fl_Window* ShownWindow(const std::string& title) {
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
      // An unnamed window has a null label, which must not reach the string comparison.
      if (window->label() != nullptr && title == window->label()) return window;
    }
    return nullptr;
  }

  // Runs event rounds until done() holds or the patience is used up.
  bool RoundsUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    // done() is checked before each round, so a condition already true returns without waiting;
    // the deadline is checked after every wait of up to 20 ms.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      toolkit_->WaitEvents(20);
    }
    return true;
  }

  PosixClock clock_;
  std::unique_ptr<FltkToolkit> toolkit_;
};

TEST_F(FltkToolkitTest, WidgetsFollowThePlainFormAfterEachRound) {
  MainForm frm1;
  ProgressForm frm5;
  toolkit_->ShowForm(frm1);
  toolkit_->ShowForm(frm5);
  toolkit_->DoEvents();

  frm1.SetCaption("Install OLMA Version 5.3");
  frm1.lbl4.SetCaption("Language:");
  // The report's pairs of backslash and n are its line breaks; "@" would start a symbol.
  frm1.lbl_ret.SetCaption("IPC type W5100\\nmail@host\\n3\\n4 C:\\OLMA");
  frm1.cmd1.SetCaption("Start installation now...");
  frm1.cmd1.SetEnabled(false);
  frm1.chk1.Toggle();
  frm1.lbl1.SetVisible(false);
  frm1.cb1.AddItem("Deutsch");
  frm1.cb1.AddItem("English");
  frm1.cb1.SetListIndex(1);
  frm5.pro1.SetRange(0, 1014);
  frm5.pro1.SetValue(2000);  // above the maximum: shown full
  frm5.lbl6.SetCaption("42%");
  toolkit_->DoEvents();

  EXPECT_STREQ(WindowOf(frm1)->label(), "Install OLMA Version 5.3");
  EXPECT_STREQ(WidgetOf<Fl_Widget>(frm1, frm1.lbl4)->label(), "Language:");
  // Each backslash-n pair of the caption has become a line break, and the '@' is doubled so FLTK
  // shows it as a plain character; the single backslash before OLMA stays.
  EXPECT_STREQ(WidgetOf<Fl_Widget>(frm1, frm1.lbl_ret)->label(),
               "IPC type W5100\nmail@@host\n3\n4 C:\\OLMA");
  auto* cmd1 = WidgetOf<Fl_Button>(frm1, frm1.cmd1);
  EXPECT_STREQ(cmd1->label(), "Start installation now...");
  EXPECT_FALSE(cmd1->active());
  EXPECT_EQ(WidgetOf<Fl_Check_Button>(frm1, frm1.chk1)->value(), 1);
  EXPECT_FALSE(WidgetOf<Fl_Widget>(frm1, frm1.lbl1)->visible());
  auto* cb1 = WidgetOf<Fl_Choice>(frm1, frm1.cb1);
  ASSERT_EQ(cb1->size(), 3);  // two items and the end
  EXPECT_STREQ(cb1->text(0), "Deutsch");
  EXPECT_EQ(cb1->value(), 1);
  auto* pro1 = WidgetOf<Fl_Progress>(frm5, frm5.pro1);
  EXPECT_EQ(pro1->maximum(), 1014.0f);
  EXPECT_EQ(pro1->value(), 1014.0f);
  EXPECT_STREQ(WidgetOf<Fl_Widget>(frm5, frm5.lbl6)->label(), "42%");

  // And back again.
  frm1.cmd1.SetEnabled(true);
  frm1.chk1.Toggle();
  frm1.cb1.SetListIndex(0);
  frm1.lbl1.SetVisible(true);
  frm5.pro1.SetValue(507);
  toolkit_->DoEvents();
  EXPECT_TRUE(cmd1->active());
  EXPECT_EQ(WidgetOf<Fl_Check_Button>(frm1, frm1.chk1)->value(), 0);
  EXPECT_EQ(cb1->value(), 0);
  EXPECT_TRUE(WidgetOf<Fl_Widget>(frm1, frm1.lbl1)->visible());
  EXPECT_EQ(pro1->value(), 507.0f);
}

TEST_F(FltkToolkitTest, WaitFormHasItsFixedSize) {
  WaitForm frm2;
  toolkit_->ShowForm(frm2);
  toolkit_->DoEvents();
  Fl_Window* window = WindowOf(frm2);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->w(), 133);  // 1995 twips
  EXPECT_EQ(window->h(), 40);   // 600 twips
  Fl_Widget* lbl5 = WidgetOf<Fl_Widget>(frm2, frm2.lbl5);
  EXPECT_STREQ(lbl5->label(), "Please wait....");
  EXPECT_EQ(lbl5->x(), 5);
  EXPECT_EQ(lbl5->w(), 117);
  EXPECT_EQ(lbl5->h(), 25);
}

// A round touches only what the launcher marked as changed: a widget that nothing marked
// keeps its label, a changed caption reaches its widget in the next round.
TEST_F(FltkToolkitTest, RoundsBringUpToDateOnlyWhatChanged) {
  ProgressForm frm5;
  toolkit_->ShowForm(frm5);
  toolkit_->DoEvents();
  Fl_Widget* lbl6 = WidgetOf<Fl_Widget>(frm5, frm5.lbl6);
  // copy_label changes the widget behind the launcher's back; the DoEvents and zero-length
  // WaitEvents that follow leave it, since nothing marked lbl6.
  lbl6->copy_label("untouched");
  toolkit_->DoEvents();
  toolkit_->WaitEvents(0);
  EXPECT_STREQ(lbl6->label(), "untouched");

  frm5.lbl6.SetCaption("42%");
  // SetCaption marks lbl6, so this round overwrites the label set directly on the widget.
  toolkit_->DoEvents();
  EXPECT_STREQ(lbl6->label(), "42%");
}

TEST_F(FltkToolkitTest, PersonsInputChangesTheControlAndRunsItsHandlerInTheNextRound) {
  MainForm frm1;
  int combo_clicks = 0, check_clicks = 0, button_clicks = 0;
  frm1.cb1.AddItem("Deutsch");
  frm1.cb1.AddItem("English");
  frm1.cb1.list_index = 0;
  frm1.cb1.Click = [&] { ++combo_clicks; };
  frm1.chk1.Click = [&] { ++check_clicks; };
  frm1.cmd1.Click = [&] { ++button_clicks; };
  toolkit_->ShowForm(frm1);
  toolkit_->DoEvents();

  auto* cb1 = WidgetOf<Fl_Choice>(frm1, frm1.cb1);
  // Setting a widget's value and then calling its callback is what a person's choice in that
  // widget does.
  cb1->value(1);
  cb1->do_callback();
  auto* chk1 = WidgetOf<Fl_Check_Button>(frm1, frm1.chk1);
  chk1->value(1);
  chk1->do_callback();
  WidgetOf<Fl_Button>(frm1, frm1.cmd1)->do_callback();
  // Inside the widgets' callbacks nothing of the launcher runs.
  EXPECT_EQ(combo_clicks + check_clicks + button_clicks, 0);

  // This round copies the widgets' values into list_index and value, then runs each Click once.
  toolkit_->DoEvents();
  EXPECT_EQ(frm1.cb1.list_index, 1);
  EXPECT_EQ(combo_clicks, 1);
  EXPECT_EQ(frm1.chk1.value, 1);
  EXPECT_EQ(check_clicks, 1);
  EXPECT_EQ(button_clicks, 1);
  EXPECT_EQ(cb1->value(), 1);  // the next round keeps what the person chose
}

TEST_F(FltkToolkitTest, CloseBoxClosesOnlyAFormWithACloseHandler) {
  MainForm frm1;
  WaitForm frm2;
  int closes = 0;
  frm1.Close = [&] { ++closes; };
  toolkit_->ShowForm(frm1);
  toolkit_->ShowForm(frm2);
  toolkit_->DoEvents();
  XClient person;
  // frm2 has no Close handler, so its request is dropped while frm1's runs once. Both requests
  // travel through the X server, hence RoundsUntil instead of a single round.
  person.RequestClose(toolkit_->NativeWindow(frm2));
  person.RequestClose(toolkit_->NativeWindow(frm1));

  ASSERT_TRUE(RoundsUntil([&] { return !frm1.loaded; }));
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(frm1.visible);
  // A handle of 0 shows the toolkit let go of the unloaded form, while frm2 stays the current
  // form.
  EXPECT_EQ(toolkit_->Handle(frm1), 0);
  EXPECT_TRUE(frm2.loaded);
  EXPECT_TRUE(frm2.visible);
  EXPECT_NE(WindowOf(frm2), nullptr);
  EXPECT_TRUE(toolkit_->HasCurrentForm());
}

// While the launcher works (the hand-off), the main form's close box does nothing.
TEST_F(FltkToolkitTest, ALockedFormIgnoresItsCloseBox) {
  MainForm frm1;
  MainForm other;
  int closes = 0;
  frm1.Close = [&] { ++closes; };
  // other needs a Close handler: without one its close box would be ignored as frm2's is, and the
  // wait below would use up the patience.
  other.Close = [] {};
  toolkit_->ShowForm(frm1);
  toolkit_->ShowForm(other);
  toolkit_->DoEvents();
  frm1.closable = false;
  XClient person;
  person.RequestClose(toolkit_->NativeWindow(frm1));
  // Requests are handled in order: once the other form is closed, frm1's has been handled.
  person.RequestClose(toolkit_->NativeWindow(other));
  ASSERT_TRUE(RoundsUntil([&] { return !other.loaded; }));
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(frm1.loaded);
  EXPECT_TRUE(frm1.visible);

  frm1.closable = true;
  // The dropped request was not kept: only this new one calls Close, so closes goes from 0 to 1.
  person.RequestClose(toolkit_->NativeWindow(frm1));
  ASSERT_TRUE(RoundsUntil([&] { return !frm1.loaded; }));
  EXPECT_EQ(closes, 1);
}

struct BoxCase {
  MessageBoxButtons buttons;
  // Compared with the labels of the box's children as they are, so the '&' that marks the shortcut
  // is part of it.
  const char* pressed;  // the button's label, or "close box"
  MessageBoxAnswer expected;
  const char* name;
};

void PrintTo(const BoxCase& box_case, std::ostream* out) {
  *out << box_case.name;
}

class FltkMessageBoxTest : public FltkToolkitTest, public ::testing::WithParamInterface<BoxCase> {};

// A timer keeps ticking while the box is open; its ticks act as the person.
TEST_P(FltkMessageBoxTest, AnswersAsThePersonPressedWhileTimersRun) {
  const BoxCase& box_case = GetParam();
  const std::string caption = "No IPC found";
  Form form;
  Timer timer;
  int ticks = 0;
  bool close_box_ignored = false;
  timer.interval_ms = 30;
  timer.enabled = true;
  timer.Tick = [&] {
    ++ticks;
    Fl_Window* box = ShownWindow(caption);
    // Nothing happens before the third tick, at least 90 ms at the 30 ms interval, nor while the
    // box is not yet shown.
    if (box == nullptr || ticks < 3) return;
    if (std::string(box_case.pressed) == "close box") {
      // An OK box takes its close box as OK; the request goes out again on each tick until the box
      // is gone.
      XClient().RequestClose(fl_xid(box));
      return;
    }
    // A Yes/No box stays open after its close box; then No answers it.
    if (box_case.buttons == MessageBoxButtons::kYesNo && ticks == 3) {
      XClient().RequestClose(fl_xid(box));
      return;
    }
    // Ticks 4 and 5 give the close request of tick 3 time to arrive, so a box still shown at tick
    // 6 has ignored it.
    if (ticks < 6) return;
    close_box_ignored = true;
    for (int i = 0; i < box->children(); ++i) {
      const char* label = box->child(i)->label();
      // Runs the callback of the button with the wanted label, as a press would.
      if (label != nullptr && std::string(label) == box_case.pressed) box->child(i)->do_callback();
    }
  };
  form.timers.push_back(&timer);
  toolkit_->LoadForm(form);

  // MessageBox does not return until a tick answers it, so the ticks must run inside its own
  // waiting.
  const MessageBoxAnswer answer =
      toolkit_->MessageBox("Coud not find the IPC host.\nTry Again?\n", caption, box_case.buttons);
  EXPECT_EQ(answer, box_case.expected);
  EXPECT_GE(ticks, 3);
  if (box_case.buttons == MessageBoxButtons::kYesNo) {
    EXPECT_TRUE(close_box_ignored);
  }
  EXPECT_EQ(ShownWindow(caption), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, FltkMessageBoxTest,
    ::testing::Values(BoxCase{MessageBoxButtons::kYesNo, "&Yes", MessageBoxAnswer::kYes, "Yes"},
                      BoxCase{MessageBoxButtons::kYesNo, "&No", MessageBoxAnswer::kNo, "No"},
                      BoxCase{MessageBoxButtons::kOk, "OK", MessageBoxAnswer::kOk, "Ok"},
                      BoxCase{MessageBoxButtons::kOk, "close box", MessageBoxAnswer::kOk,
                              "OkByCloseBox"}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST_F(FltkToolkitTest, FormsTakeNoInputWhileABoxIsOpen) {
  MainForm frm1;
  // With a Close handler frm1 would close on its close box, so its staying loaded below shows the
  // box held the request back.
  frm1.Close = [] {};
  toolkit_->ShowForm(frm1);
  toolkit_->DoEvents();
  const std::string form_window = std::to_string(toolkit_->NativeWindow(frm1));
  // The check box lies below the box, which stands in the middle of the screen.
  const std::string click_check_box = "mousemove --window " + form_window + " 18 224 click 1";
  XClient person;

  Form ticking;
  Timer timer;
  int ticks = 0;
  timer.interval_ms = 100;
  timer.enabled = true;
  timer.Tick = [&] {
    ++ticks;
    // The click and the close request come while the box is open, and neither may reach frm1.
    if (ticks == 1) {
      testing::Xdotool(click_check_box);
      person.RequestClose(toolkit_->NativeWindow(frm1));
    }
    if (ticks == 4) {
      // At the fourth 100 ms tick the box's close box answers it and MessageBox returns.
      if (Fl_Window* box = ShownWindow("Wrong IPC")) person.RequestClose(fl_xid(box));
    }
  };
  ticking.timers.push_back(&timer);
  toolkit_->LoadForm(ticking);
  toolkit_->MessageBox("SC13", "Wrong IPC", MessageBoxButtons::kOk);
  // No more ticks after the box; this round applies any input that got through, so the checks
  // below would see it.
  timer.enabled = false;
  toolkit_->DoEvents();
  EXPECT_EQ(frm1.chk1.value, 0);
  EXPECT_TRUE(frm1.loaded);

  // Without a box the same click reaches the form.
  testing::Xdotool(click_check_box);
  EXPECT_TRUE(RoundsUntil([&] { return frm1.chk1.value == 1; }));
}

// Readable at once; Dispatch empties it.
class PipeSource : public EventSource {
 public:
  PipeSource() {
    if (pipe(fds_) != 0) std::abort();
  }
  ~PipeSource() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  // One byte makes the read end readable; (void)! keeps the compiler quiet about the unused
  // result.
  void Signal() { (void)!write(fds_[1], "x", 1); }
  // Hands the read end to the toolkit's wait, which ends once it becomes readable.
  void CollectWaits(WaitList& waits) override { waits.readable.push_back(fds_[0]); }
  void Dispatch() override {
    pollfd fd{fds_[0], POLLIN, 0};
    // A zero timeout keeps Dispatch from blocking on an empty pipe, and one byte read per call
    // counts one Signal.
    if (poll(&fd, 1, 0) == 1) {
      char byte;
      (void)!read(fds_[0], &byte, 1);
      ++delivered;
    }
  }
  int delivered = 0;

 private:
  int fds_[2];
};

// A wait far longer than the test ends early when what it sleeps on is ready.
TEST_F(FltkToolkitTest, WaitEndsWhenAnEventSourceOrATimerIsReady) {
  constexpr int kLongWaitMs = 60000;
  const auto start = std::chrono::steady_clock::now();
  PipeSource source;
  toolkit_->AddEventSource(source);
  // Signalled before the wait, so the wait finds the pipe ready at once.
  source.Signal();
  toolkit_->WaitEvents(kLongWaitMs);
  EXPECT_EQ(source.delivered, 1);
  // Removed first, so the next wait can only end on the timer.
  toolkit_->RemoveEventSource(source);

  Form form;
  Timer timer;
  int ticks = 0;
  timer.interval_ms = 50;
  timer.enabled = true;
  timer.Tick = [&] { ++ticks; };
  form.timers.push_back(&timer);
  toolkit_->LoadForm(form);
  toolkit_->DoEvents();  // starts the interval
  // Ends at the first tick, about 50 ms later, which runs Tick once.
  toolkit_->WaitEvents(kLongWaitMs);
  EXPECT_EQ(ticks, 1);
  // Both waits together stay under one long wait, so neither slept its full 60 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLongWaitMs));
}

TEST_F(FltkToolkitTest, TraceWindowKeepsEveryLineShownOrNot) {
  toolkit_->AppendTraceLine("Len of file: 146");
  toolkit_->ShowTraceWindow(true);
  toolkit_->AppendTraceLine("install ini gefunden");
  toolkit_->AppendTraceLine("Prog_Path=C:\\Programme\\OLMA \xE4\xFF");  // not UTF-8
  toolkit_->DoEvents();
  EXPECT_TRUE(toolkit_->TraceWindowShown());
  Fl_Window* trace = ShownWindow("Trace");
  ASSERT_NE(trace, nullptr);
  auto* display = dynamic_cast<Fl_Text_Display*>(trace->child(0));
  ASSERT_NE(display, nullptr);
  // text() returns a copy of the buffer allocated with malloc, released by free below.
  char* text = display->buffer()->text();
  EXPECT_STREQ(text,
               "Len of file: 146\ninstall ini gefunden\nProg_Path=C:\\Programme\\OLMA \xE4\xFF\n");
  free(text);
  toolkit_->ShowTraceWindow(false);
  EXPECT_FALSE(toolkit_->TraceWindowShown());
}

}  // namespace
}  // namespace olma
