/*
 * Wraps another toolkit and passes every call through to it, except MessageBox. Form handling, the
 * trace window, event rounds, posted actions and event sources all reach the wrapped toolkit
 * unchanged. Only message boxes are turned into records and default answers, so that the windows
 * still work while no box ever waits for a person.
 */
#pragma once

#include <memory>
#include <ostream>

#include "platform/toolkit.h"

namespace olma {

// The person's toolkit, its windows shown, with nobody asked: every message box takes its
// default answer at once and is written down instead of shown.
class PassiveToolkit : public Toolkit {
 public:
  // Takes ownership of shown. boxes is held only by reference, so the stream has to live as long
  // as this toolkit does.
  PassiveToolkit(std::unique_ptr<Toolkit> shown, std::ostream& boxes)
      : shown_(std::move(shown)), boxes_(boxes) {}

  void LoadForm(Form& form) override { shown_->LoadForm(form); }
  void ShowForm(Form& form) override { shown_->ShowForm(form); }
  void HideForm(Form& form) override { shown_->HideForm(form); }
  void CloseForm(Form& form) override { shown_->CloseForm(form); }
  WindowHandle Handle(const Form& form) const override { return shown_->Handle(form); }
  bool HasCurrentForm() const override { return shown_->HasCurrentForm(); }

  // The one member that is not forwarded: shown_ never receives a message box, so the call returns
  // at once with the default answer.
  MessageBoxAnswer MessageBox(const std::string& text, const std::string& caption,
                              MessageBoxButtons buttons) override;
  void SetBusyCursor(bool busy) override { shown_->SetBusyCursor(busy); }

  void ShowTraceWindow(bool shown) override { shown_->ShowTraceWindow(shown); }
  bool TraceWindowShown() const override { return shown_->TraceWindowShown(); }
  void AppendTraceLine(const std::string& line) override { shown_->AppendTraceLine(line); }

  void DoEvents() override { shown_->DoEvents(); }
  void WaitEvents(int timeout_ms) override { shown_->WaitEvents(timeout_ms); }
  bool InputHasEnded() const override { return shown_->InputHasEnded(); }
  void PostUserAction(std::function<void()> action) override {
    shown_->PostUserAction(std::move(action));
  }
  void AddEventSource(EventSource& source) override { shown_->AddEventSource(source); }
  void RemoveEventSource(EventSource& source) override { shown_->RemoveEventSource(source); }

  void DeliverMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam) override {
    shown_->DeliverMessage(window, message, wparam, lparam);
  }

 private:
  std::unique_ptr<Toolkit> shown_;
  std::ostream& boxes_;
};

}  // namespace olma
