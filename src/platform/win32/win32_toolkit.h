#pragma once

#include "platform/win32/win32_api.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/toolkit_queues.h"
#include "platform/toolkit.h"
#include "platform/win32/win32_queue_look.h"
#include "platform/win32/win32_trace_window.h"

namespace olma {

// The forms as real windows with the system's controls. The launcher changes its controls
// as plain objects; every round of event processing brings the windows up to date with
// them. Window messages from 1025 (WM_USER + 1) on, the socket notifications among them,
// go to the form's Message handler. A form without a Close handler cannot be closed by
// the person.
class Win32Toolkit : public Toolkit {
 public:
  Win32Toolkit();
  ~Win32Toolkit() override;
  Win32Toolkit(const Win32Toolkit&) = delete;
  Win32Toolkit& operator=(const Win32Toolkit&) = delete;

  // False when this session has no desktop that windows can be made on.
  bool usable() const { return trace_.created(); }

  void LoadForm(Form& form) override;
  void ShowForm(Form& form) override;
  void HideForm(Form& form) override;
  void CloseForm(Form& form) override;
  WindowHandle Handle(const Form& form) const override;
  bool HasCurrentForm() const override;

  MessageBoxAnswer MessageBox(const std::string& text, const std::string& caption,
                              MessageBoxButtons buttons) override;
  void SetBusyCursor(bool busy) override;

  void ShowTraceWindow(bool shown) override { trace_.Show(shown); }
  bool TraceWindowShown() const override { return trace_.shown(); }
  void AppendTraceLine(const std::string& line) override { trace_.Append(line); }

  void DoEvents() override;
  void WaitEvents(int timeout_ms) override;
  bool InputHasEnded() const override { return false; }
  void PostUserAction(std::function<void()> action) override;
  void AddEventSource(EventSource& source) override;
  void RemoveEventSource(EventSource& source) override;

  void DeliverMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam) override;

 private:
  // What a control's window shows now, to change only what the launcher changed.
  struct ControlWindow {
    Control* control = nullptr;
    HWND window = nullptr;
    int id = 0;
    std::string caption;
    bool enabled = true;
    bool visible = true;
    int check = 0;
    std::vector<std::string> items;
    int list_index = -1;
    int min = 0;
    int max = 0;
    int value = 0;
  };

  struct TimerWindow {
    Timer* timer = nullptr;
    UINT_PTR id = 0;
    int running_interval = 0;  // 0: stopped
    bool ticking = false;      // its Tick runs now: a nested tick is skipped
  };

  struct FormWindow {
    Win32Toolkit* toolkit = nullptr;
    Form* form = nullptr;
    HWND window = nullptr;
    std::string caption;
    bool placed = false;  // centred on the screen once
    UINT dpi = 96;
    // The client area's size when the form was loaded: the form keeps it for its life, so
    // that it is shown again as it first was.
    int design_width_twips = 0;
    int design_height_twips = 0;
    std::vector<ControlWindow> controls;
    int default_button_id = 0;  // 0: none
    HWND focus = nullptr;       // the control that had the focus when the form was left
    std::vector<TimerWindow> timers;
    std::vector<HFONT> fonts;
  };

  static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT FormMessage(FormWindow& form_window, UINT message, WPARAM wparam, LPARAM lparam);
  void Command(FormWindow& form_window, int id, int code);
  void TimerTick(FormWindow& form_window, UINT_PTR id);

  void CreateControls(FormWindow& form_window);
  void ApplyFonts(FormWindow& form_window);
  void Layout(FormWindow& form_window);
  void Sync(FormWindow& form_window);
  void SyncAll();
  void PumpMessages();
  void FocusFirstControl(FormWindow& form_window);
  FormWindow* TopVisibleForm() const;
  FormWindow* Find(const Form& form) const;

  std::map<const Form*, std::unique_ptr<FormWindow>> forms_;
  Win32TraceWindow trace_;
  UserActionQueue user_actions_;
  EventSourceList sources_;
  QueueLook look_;
  bool busy_ = false;
};

// Brings the main form of a launcher running in this session to the front, when it is
// shown: what a second start does before it ends.
void BringRunningMainFormToFront();

}  // namespace olma
