#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/event_source.h"

namespace olma {

using WindowHandle = std::intptr_t;

// Controls and forms as plain objects: the launcher reads their properties and changes them
// through the setters, which mark what changed; a toolkit shows them and brings a window up
// to date only when something of its form is marked. Handlers are bound by the launcher when
// it loads a form.
struct Control {
  virtual ~Control() = default;
  void SetCaption(std::string text) {
    caption = std::move(text);
    changed = true;
  }
  void SetEnabled(bool on) {
    enabled = on;
    changed = true;
  }
  void SetVisible(bool on) {
    visible = on;
    changed = true;
  }
  // For a property written without a setter.
  void MarkChanged() { changed = true; }

  std::string name;
  std::string caption;
  bool enabled = true;
  bool visible = true;
  // Placement in twips and font, where the launcher fixes them; 0 and empty leave them to
  // the toolkit.
  int left_twips = 0;
  int top_twips = 0;
  int width_twips = 0;
  int height_twips = 0;
  std::string font;
  // Set by every change, cleared by the toolkit once the window shows it.
  bool changed = true;
};

struct Label : Control {};

struct CommandButton : Control {
  std::function<void()> Click;
};

struct CheckBox : Control {
  int value = 0;  // 1 ticked, 0 not
  std::function<void()> Click;
  // As a person's click: the value changes, then the handler runs.
  void Toggle() {
    value = value == 1 ? 0 : 1;
    changed = true;
    if (Click) Click();
  }
};

struct ComboBox : Control {
  std::vector<std::string> items;
  int list_index = -1;
  std::function<void()> Click;
  void AddItem(std::string item) {
    items.push_back(std::move(item));
    changed = true;
  }
  // Setting the selection raises the click event, as a person's choice does.
  void SetListIndex(int index) {
    list_index = index;
    changed = true;
    if (Click) Click();
  }
};

struct ProgressBar : Control {
  void SetRange(int low, int high) {
    min = low;
    max = high;
    changed = true;
  }
  void SetValue(int position) {
    value = position;
    changed = true;
  }
  int min = 0;
  int max = 100;
  int value = 0;
};

struct Timer {
  void SetInterval(int ms) {
    interval_ms = ms;
    changed = true;
  }
  void SetEnabled(bool on) {
    enabled = on;
    changed = true;
  }
  std::string name;
  int interval_ms = 0;
  bool enabled = false;
  bool changed = true;
  std::function<void()> Tick;
};

struct Form {
  void SetCaption(std::string text) {
    caption = std::move(text);
    changed = true;
  }
  void SetSize(int width, int height) {
    width_twips = width;
    height_twips = height;
    changed = true;
  }
  void SetVisible(bool on) {
    visible = on;
    changed = true;
  }
  // Whether the form, one of its controls or one of its timers changed since the toolkit
  // last showed it.
  bool HasChanges() const;
  void ClearChanges();
  // A new window shows everything.
  void MarkAllChanged();

  std::string name;
  std::string caption;
  bool loaded = false;
  bool visible = false;
  std::string tag;  // a free text property
  std::vector<Control*> controls;
  std::vector<Timer*> timers;
  // Size in twips and font, where the launcher fixes them.
  int width_twips = 0;
  int height_twips = 0;
  std::string font;
  bool changed = true;

  std::function<void()> Load;
  std::function<void()> Activate;  // each time the form is shown
  std::function<void()> Close;     // the form is being closed
  // Whether the person's close box closes it now (the launcher locks it while it works).
  bool closable = true;
  std::function<void()> ReSize;
  std::function<void(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                     std::intptr_t lparam)>
      Message;
};

inline bool Form::HasChanges() const {
  if (changed) return true;
  for (const Control* control : controls) {
    if (control->changed) return true;
  }
  for (const Timer* timer : timers) {
    if (timer->changed) return true;
  }
  return false;
}

inline void Form::ClearChanges() {
  changed = false;
  for (Control* control : controls) control->changed = false;
  for (Timer* timer : timers) timer->changed = false;
}

inline void Form::MarkAllChanged() {
  changed = true;
  for (Control* control : controls) control->changed = true;
  for (Timer* timer : timers) timer->changed = true;
}

// Only a form that has a Close handler is the person's to close, and only while it is not
// locked.
inline bool PersonMayClose(const Form& form) {
  return form.Close && form.closable;
}

enum class MessageBoxButtons { kOk, kYesNo };
// The platform's numbering of the buttons.
enum class MessageBoxAnswer { kOk = 1, kYes = 6, kNo = 7 };

// Delivers a window message to the form that owns a window handle.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void DeliverMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                              std::intptr_t lparam) = 0;
};

class Toolkit : public MessageSink {
 public:
  // Loading gives the form a window (hidden) and runs its Load handler.
  virtual void LoadForm(Form& form) = 0;
  // Showing runs the Activate handler.
  virtual void ShowForm(Form& form) = 0;
  virtual void HideForm(Form& form) = 0;
  // Runs the Close handler, then unloads the form. A form never loaded is left alone.
  virtual void CloseForm(Form& form) = 0;
  // 0 for a form that is not loaded.
  virtual WindowHandle Handle(const Form& form) const = 0;
  // Whether any loaded form is still visible.
  virtual bool HasCurrentForm() const = 0;

  // Modal, without an owner window, with the exclamation icon.
  virtual MessageBoxAnswer MessageBox(const std::string& text, const std::string& caption,
                                      MessageBoxButtons buttons) = 0;
  virtual void SetBusyCursor(bool busy) = 0;

  virtual void ShowTraceWindow(bool shown) = 0;
  virtual bool TraceWindowShown() const = 0;
  virtual void AppendTraceLine(const std::string& line) = 0;

  // One round of event processing that never blocks: input, due timers, messages,
  // event sources, queued user actions. With nothing to do it is cheap: a toolkit whose
  // look at the system's message queue is costly looks at most once a millisecond, and
  // always in the round after a wait.
  virtual void DoEvents() = 0;
  // Sleeps until something may be ready (input, a timer, an event source) or the timeout
  // has passed, then processes what is there.
  virtual void WaitEvents(int timeout_ms) = 0;

  // True once no input of the person can come any more (a console whose input ended).
  virtual bool InputHasEnded() const = 0;
  // Queues an action that runs as the person's input in the next event round.
  virtual void PostUserAction(std::function<void()> action) = 0;

  virtual void AddEventSource(EventSource& source) = 0;
  virtual void RemoveEventSource(EventSource& source) = 0;
};

}  // namespace olma
