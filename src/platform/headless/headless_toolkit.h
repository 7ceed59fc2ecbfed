#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/common/form_timers.h"
#include "platform/common/toolkit_queues.h"
#include "platform/headless/headless_system.h"
#include "platform/toolkit.h"

namespace olma {

enum class HeadlessMode {
  kNone,     // nobody at the screen: boxes answered by rules, the trace on standard error
  kConsole,  // a person at a terminal sees the forms and boxes as text and answers them
};

// Answers the next message box with this caption; each rule is used once, in order.
struct BoxAnswerRule {
  std::string caption;
  MessageBoxAnswer answer;
};

struct HeadlessOptions {
  HeadlessMode mode = HeadlessMode::kNone;
  std::vector<BoxAnswerRule> answers;
  // When nobody will act on the main form, it is closed as a person would close it.
  bool close_main_form_when_idle = true;
  int input_fd = 0;  // the person's keyboard in console mode (a C library descriptor)
};

// The toolkit without windows: tests, unattended installs, terminals.
class HeadlessToolkit : public Toolkit {
 public:
  HeadlessToolkit(HeadlessOptions options, Clock& clock, std::ostream& out, std::ostream& err);
  ~HeadlessToolkit() override;
  HeadlessToolkit(const HeadlessToolkit&) = delete;
  HeadlessToolkit& operator=(const HeadlessToolkit&) = delete;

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
  bool TraceWindowShown() const override { return trace_shown_; }
  void AppendTraceLine(const std::string& line) override;

  void DoEvents() override;
  void WaitEvents(int timeout_ms) override;
  bool InputHasEnded() const override { return input_closed_; }
  void PostUserAction(std::function<void()> action) override;
  void AddEventSource(EventSource& source) override;
  void RemoveEventSource(EventSource& source) override;

  void DeliverMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam) override;

  bool busy() const { return busy_; }
  // In the order they were loaded.
  const std::vector<Form*>& loaded_forms() const { return loaded_; }

 private:
  Form* ClosableVisibleForm() const;
  bool PersonIsAbsent() const;

  // Console mode.
  void ReadConsoleInput();
  void HandleConsoleCommand(const std::string& command);
  void PrintForm(const Form& form);
  std::string ReadConsoleLine();

  HeadlessOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  std::vector<Form*> loaded_;
  std::unique_ptr<HeadlessSystem> system_;
  std::map<const Form*, WindowHandle> handles_;
  FormTimers timers_;
  UserActionQueue user_actions_;
  EventSourceList sources_;
  std::vector<std::string> trace_lines_;
  bool trace_shown_ = false;
  bool busy_ = false;
  bool input_closed_ = false;
  std::string input_buffer_;
};

}  // namespace olma
