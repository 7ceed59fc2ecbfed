/*
 * Runs the launcher's forms as FLTK windows on an X display. Open connects to the display, and the
 * toolkit then gives each loaded form a numeric handle and a FormWindow. The forms' own fields
 * stay the truth: ShowForm, HideForm and every event round call Sync to carry their changes to the
 * windows. The close box and the control widgets post actions, which RunRound runs before due
 * timers and event sources. WaitEvents sleeps in Fl::wait, bounded by the next timer and woken by
 * the event sources' descriptors, and MessageBox repeats WaitEvents while input to the forms is
 * blocked.
 */
#include "platform/fltk/fltk_toolkit.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdlib>

#include "platform/fltk/form_window.h"
#include "platform/fltk/message_box_window.h"
#include "platform/fltk/trace_window.h"

namespace olma {
namespace {

// A message box's own loop wakes at least this often; the launcher's waits decide the rest.
constexpr int kBoxWaitMs = 1000;

// Only wakes the wait; the event source delivers after it.
void WakeOnDescriptor(int, void*) {}

}  // namespace

// When FLTK already holds a display, it is reused and only a new toolkit is made. Otherwise
// DISPLAY must be set and non-empty and XOpenDisplay must succeed; each failure leaves a reason
// and returns nullptr.
std::unique_ptr<FltkToolkit> FltkToolkit::Open(Clock& clock, std::string& reason) {
  if (fl_display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
      reason = "no display: DISPLAY is not set";
      return nullptr;
    }
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
      reason = std::string("cannot open display ") + name;
      return nullptr;
    }
    // Hands the opened connection to FLTK so its windows use it; the gtk+ scheme is set only on
    // this path.
    fl_open_display(display);
    Fl::scheme("gtk+");
  }
  return std::make_unique<FltkToolkit>(clock);
}

FltkToolkit::FltkToolkit(Clock& clock) : timers_(clock), trace_(std::make_unique<TraceWindow>()) {}

FltkToolkit::~FltkToolkit() {
  // Clearing the map deletes every FormWindow before the trace window goes.
  windows_.clear();
  trace_.reset();
  // Let the display forget the windows before the next toolkit, if any, takes it.
  Fl::check();
}

FormWindow* FltkToolkit::WindowOf(const Form& form) const {
  auto found = windows_.find(&form);
  return found == windows_.end() ? nullptr : found->second.get();
}

// Loading twice does nothing. The form starts hidden with everything marked changed, so its
// window's first Sync carries every field. Handles count up from 0x100 and are not reused within
// one toolkit.
void FltkToolkit::LoadForm(Form& form) {
  if (form.loaded) return;
  form.loaded = true;
  form.SetVisible(false);
  form.MarkAllChanged();
  loaded_.push_back(&form);
  handles_[&form] = next_handle_++;
  FormWindowHooks hooks;
  hooks.post = [this](std::function<void()> action) { PostUserAction(std::move(action)); };
  // The close box only posts. The close runs in a later round, and only if PersonMayClose allows
  // it at that moment; the form is captured by reference.
  hooks.close_box = [this](Form& closing) {
    PostUserAction([this, &closing] {
      if (PersonMayClose(closing)) CloseForm(closing);
    });
  };
  // Asked at each event, so the forms refuse input exactly while MessageBox's counter is above
  // zero.
  hooks.input_blocked = [this] { return open_boxes_ > 0; };
  windows_[&form] = std::make_unique<FormWindow>(form, std::move(hooks));
  // Load runs after the window exists, so WindowOf already finds it from within Load.
  if (form.Load) form.Load();
}

void FltkToolkit::ShowForm(Form& form) {
  LoadForm(form);
  form.SetVisible(true);
  // Synced at once, not at the round's end, so the window is shown before Activate runs.
  if (FormWindow* window = WindowOf(form)) window->Sync(busy_);
  if (form.Activate) form.Activate();
}

void FltkToolkit::HideForm(Form& form) {
  form.SetVisible(false);
  if (FormWindow* window = WindowOf(form)) window->Sync(busy_);
}

// Close runs while the form still counts as loaded. After it, the timers, the loaded entry and the
// handle are dropped, and then the window together with its widgets.
void FltkToolkit::CloseForm(Form& form) {
  if (!form.loaded) return;
  if (form.Close) form.Close();
  form.SetVisible(false);
  form.loaded = false;
  timers_.Stop(form);
  std::erase(loaded_, &form);
  handles_.erase(&form);
  windows_.erase(&form);
}

WindowHandle FltkToolkit::Handle(const Form& form) const {
  auto found = handles_.find(&form);
  return found == handles_.end() ? 0 : found->second;
}

// fl_xid is asked only of a shown window; an unshown or unknown form gives 0.
unsigned long FltkToolkit::NativeWindow(const Form& form) const {
  FormWindow* window = WindowOf(form);
  return window != nullptr && window->shown() ? fl_xid(window) : 0;
}

// A linear search over the handles. The handle of a loaded but unshown form gives 0 inside the
// optional, not nothing.
std::optional<unsigned long> FltkToolkit::NativeWindow(WindowHandle handle) const {
  for (const auto& [form, form_handle] : handles_) {
    if (form_handle == handle) return NativeWindow(*form);
  }
  return std::nullopt;
}

bool FltkToolkit::HasCurrentForm() const {
  return std::any_of(loaded_.begin(), loaded_.end(), [](const Form* f) { return f->visible; });
}

// The box lives in this stack frame. The counter it raises blocks form input until the box is
// answered, and nested boxes raise it further.
MessageBoxAnswer FltkToolkit::MessageBox(const std::string& text, const std::string& caption,
                                         MessageBoxButtons buttons) {
  MessageBoxWindow box(text, caption, buttons);
  ++open_boxes_;
  box.show();
  // Timers, sockets and programs go on while the person reads the box.
  while (!box.answer()) WaitEvents(kBoxWaitMs);
  --open_boxes_;
  return *box.answer();
}

void FltkToolkit::ShowTraceWindow(bool shown) {
  if (shown) {
    trace_->show();
  } else {
    trace_->hide();
  }
}

bool FltkToolkit::TraceWindowShown() const {
  return trace_->shown() != 0;
}

void FltkToolkit::AppendTraceLine(const std::string& line) {
  trace_->Append(line);
}

void FltkToolkit::PostUserAction(std::function<void()> action) {
  user_actions_.Post(std::move(action));
}

void FltkToolkit::AddEventSource(EventSource& source) {
  sources_.Add(source);
}

void FltkToolkit::RemoveEventSource(EventSource& source) {
  sources_.Remove(source);
}

void FltkToolkit::DeliverMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                                 std::intptr_t lparam) {
  // Iterates a copy, since a Message handler may load or close forms and so change loaded_.
  for (Form* form : std::vector<Form*>(loaded_)) {
    if (Handle(*form) == window && form->Message) form->Message(window, message, wparam, lparam);
  }
}

void FltkToolkit::Sync() {
  for (auto& [form, window] : windows_) window->Sync(busy_);
}

// Queued user actions run first, then due timers, then event sources, and Sync comes last so the
// windows show what all of them changed.
void FltkToolkit::RunRound() {
  user_actions_.RunQueued();
  timers_.RunDue(loaded_);
  sources_.DispatchAll();
  Sync();
}

void FltkToolkit::DoEvents() {
  // Handles the display events that are pending without blocking, then runs one round.
  Fl::check();
  RunRound();
}

// Syncs before sleeping so the person sees the current state. The sleep is the timeout, cut to the
// next timer and to zero while actions are queued: a timeout of 1000 with a timer due in 250 waits
// 0.25 s.
void FltkToolkit::WaitEvents(int timeout_ms) {
  Sync();
  int sleep_ms = std::max(0, timeout_ms);
  const int timer_ms = timers_.MsUntilNext(loaded_);
  if (timer_ms >= 0) sleep_ms = std::min(sleep_ms, timer_ms);
  if (!user_actions_.empty()) sleep_ms = 0;

  const WaitList waits = sources_.CollectWaits();
  // Descriptors are added only for this wait and removed after it, so each wait watches just what
  // the sources ask for now.
  for (int fd : waits.readable) Fl::add_fd(fd, FL_READ, WakeOnDescriptor);
  for (int fd : waits.writable) Fl::add_fd(fd, FL_WRITE, WakeOnDescriptor);
  Fl::wait(sleep_ms / 1000.0);
  for (int fd : waits.readable) Fl::remove_fd(fd);
  for (int fd : waits.writable) Fl::remove_fd(fd);
  // Runs whatever the wait brought, including actions the widgets posted during it.
  RunRound();
}

}  // namespace olma
