#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/common/form_timers.h"
#include "platform/common/toolkit_queues.h"
#include "platform/toolkit.h"

namespace olma {

class FormWindow;
class MessageBoxWindow;
class TraceWindow;

// The toolkit on a Linux desktop: real windows on the X display, drawn with FLTK. The plain
// forms stay the truth; their windows are brought up to date in every event round.
class FltkToolkit : public Toolkit {
 public:
  // Opens the display named by DISPLAY; nullptr and a one-line reason when there is none.
  static std::unique_ptr<FltkToolkit> Open(Clock& clock, std::string& reason);

  explicit FltkToolkit(Clock& clock);
  ~FltkToolkit() override;
  FltkToolkit(const FltkToolkit&) = delete;
  FltkToolkit& operator=(const FltkToolkit&) = delete;

  void LoadForm(Form& form) override;
  void ShowForm(Form& form) override;
  void HideForm(Form& form) override;
  void CloseForm(Form& form) override;
  WindowHandle Handle(const Form& form) const override;
  bool HasCurrentForm() const override;

  MessageBoxAnswer MessageBox(const std::string& text, const std::string& caption,
                              MessageBoxButtons buttons) override;
  void SetBusyCursor(bool busy) override { busy_ = busy; }

  void ShowTraceWindow(bool shown) override;
  bool TraceWindowShown() const override;
  void AppendTraceLine(const std::string& line) override;

  void DoEvents() override;
  void WaitEvents(int timeout_ms) override;
  bool InputHasEnded() const override { return false; }
  void PostUserAction(std::function<void()> action) override;
  void AddEventSource(EventSource& source) override;
  void RemoveEventSource(EventSource& source) override;

  void DeliverMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam) override;

  // The X window of a shown form, 0 while it has none; what the window manager knows it by.
  unsigned long NativeWindow(const Form& form) const;
  // Nothing when the handle is not one of a loaded form.
  std::optional<unsigned long> NativeWindow(WindowHandle handle) const;

 private:
  // What follows the display's input in a round: user actions, timers, event sources.
  void RunRound();
  // Brings every window up to date with its plain form.
  void Sync();
  FormWindow* WindowOf(const Form& form) const;

  FormTimers timers_;
  std::vector<Form*> loaded_;
  std::map<const Form*, std::unique_ptr<FormWindow>> windows_;
  std::map<const Form*, WindowHandle> handles_;
  WindowHandle next_handle_ = 0x100;
  UserActionQueue user_actions_;
  EventSourceList sources_;
  std::unique_ptr<TraceWindow> trace_;
  bool busy_ = false;
  int open_boxes_ = 0;
};

}  // namespace olma
