/*
 * Runs the launcher's forms without windows, either as numbered menus printed on a console that
 * reads typed numbers, or with no person at all. Forms get handles from the HeadlessSystem, so
 * window messages reach them through DeliverMessage, and DoEvents runs timers, event sources and
 * posted actions. MessageBox either asks on the console or uses a preset answer rule matched by
 * caption. Once nobody can act, WaitEvents closes the closable visible form itself. Typed lines
 * become posted actions, so a command runs inside the event round.
 */
#include "platform/headless/headless_toolkit.h"

#include <algorithm>

#include "platform/common/answered_box.h"

namespace olma {
namespace {

// An OK box takes only kOk; a Yes/No box takes any answer except kOk.
bool Accepts(MessageBoxButtons buttons, MessageBoxAnswer answer) {
  return buttons == MessageBoxButtons::kOk ? answer == MessageBoxAnswer::kOk
                                           : answer != MessageBoxAnswer::kOk;
}

}  // namespace

HeadlessToolkit::HeadlessToolkit(HeadlessOptions options, Clock& clock, std::ostream& out,
                                 std::ostream& err)
    : options_(std::move(options)),
      out_(out),
      err_(err),
      system_(MakeHeadlessSystem(*this, options_.input_fd)),
      timers_(clock) {}

HeadlessToolkit::~HeadlessToolkit() {
  // Releases the handle of every form still loaded.
  for (const auto& [form, handle] : handles_) system_->ReleaseFormHandle(handle);
}

// Nothing is marked changed here. The handle comes from the system so that messages sent to it
// reach the form.
void HeadlessToolkit::LoadForm(Form& form) {
  if (form.loaded) return;
  form.loaded = true;
  form.SetVisible(false);
  loaded_.push_back(&form);
  handles_[&form] = system_->NewFormHandle();
  if (form.Load) form.Load();
}

void HeadlessToolkit::ShowForm(Form& form) {
  LoadForm(form);
  const bool was_visible = form.visible;
  form.SetVisible(true);
  // A form is printed only when it goes from hidden to shown, so repeated ShowForm calls print it
  // once.
  if (options_.mode == HeadlessMode::kConsole && !was_visible) PrintForm(form);
  if (form.Activate) form.Activate();
}

void HeadlessToolkit::HideForm(Form& form) {
  form.SetVisible(false);
}

void HeadlessToolkit::CloseForm(Form& form) {
  if (!form.loaded) return;
  if (form.Close) form.Close();
  form.SetVisible(false);
  form.loaded = false;
  timers_.Stop(form);
  std::erase(loaded_, &form);
  // The handle goes back to the system before its entry is dropped.
  if (const auto found = handles_.find(&form); found != handles_.end()) {
    system_->ReleaseFormHandle(found->second);
    handles_.erase(found);
  }
}

WindowHandle HeadlessToolkit::Handle(const Form& form) const {
  auto found = handles_.find(&form);
  return found == handles_.end() ? 0 : found->second;
}

bool HeadlessToolkit::HasCurrentForm() const {
  return std::any_of(loaded_.begin(), loaded_.end(), [](const Form* f) { return f->visible; });
}

MessageBoxAnswer HeadlessToolkit::MessageBox(const std::string& text, const std::string& caption,
                                             MessageBoxButtons buttons) {
  // Kept when nobody answers and when a rule does not fit the buttons.
  MessageBoxAnswer answer = DefaultAnswer(buttons);

  // The console is asked only while its input is open; once the input has ended, the rules decide.
  if (options_.mode == HeadlessMode::kConsole && !input_closed_) {
    WriteBox(out_, caption, text);
    const bool yes_no = buttons == MessageBoxButtons::kYesNo;
    out_ << (yes_no ? "  Yes or No? [y/N] " : "  [Enter] ") << std::flush;
    // Blocks until a full line arrives or the input ends. Only a reply starting with y or Y gives
    // Yes; anything else, empty included, keeps the default.
    const std::string reply = ReadConsoleLine();
    if (yes_no && !reply.empty() && (reply[0] == 'y' || reply[0] == 'Y')) {
      answer = MessageBoxAnswer::kYes;
    }
    WriteBoxAnswer(out_, answer);
    return answer;
  }

  // The first rule with this caption is used and removed, so two boxes with the same caption take
  // two rules in turn. A rule whose answer does not fit the buttons is still used up.
  auto rule = std::find_if(options_.answers.begin(), options_.answers.end(),
                           [&](const BoxAnswerRule& r) { return r.caption == caption; });
  if (rule != options_.answers.end()) {
    if (Accepts(buttons, rule->answer)) answer = rule->answer;
    options_.answers.erase(rule);
  }
  // Without the console, each box and its answer go to err.
  WriteBox(err_, caption, text);
  WriteBoxAnswer(err_, answer);
  return answer;
}

void HeadlessToolkit::ShowTraceWindow(bool shown) {
  // In console mode, showing the trace replays every line collected so far, once on each change
  // from hidden to shown.
  if (options_.mode == HeadlessMode::kConsole && shown && !trace_shown_) {
    for (const std::string& line : trace_lines_) out_ << "trace: " << line << "\n";
    out_ << std::flush;
  }
  trace_shown_ = shown;
}

void HeadlessToolkit::AppendTraceLine(const std::string& line) {
  trace_lines_.push_back(line);
  // With no person, each line goes to err whether or not the trace is shown; in console mode it is
  // written only while the trace is shown.
  if (options_.mode == HeadlessMode::kNone) {
    err_ << "trace: " << line << "\n" << std::flush;
  } else if (trace_shown_) {
    out_ << "trace: " << line << "\n" << std::flush;
  }
}

void HeadlessToolkit::PostUserAction(std::function<void()> action) {
  user_actions_.Post(std::move(action));
}

void HeadlessToolkit::AddEventSource(EventSource& source) {
  sources_.Add(source);
}

void HeadlessToolkit::RemoveEventSource(EventSource& source) {
  sources_.Remove(source);
}

void HeadlessToolkit::DeliverMessage(WindowHandle window, std::uint32_t message,
                                     std::uintptr_t wparam, std::intptr_t lparam) {
  // Iterates a copy, since a Message handler may load or close forms.
  for (Form* form : std::vector<Form*>(loaded_)) {
    if (Handle(*form) == window && form->Message) form->Message(window, message, wparam, lparam);
  }
}

void HeadlessToolkit::DoEvents() {
  // What the person types waits in the terminal until a form asks for it.
  if (options_.mode == HeadlessMode::kConsole && ClosableVisibleForm()) ReadConsoleInput();
  // Commands typed just now were posted above, so they run in this same round, before messages,
  // timers and sources.
  user_actions_.RunQueued();
  system_->PumpMessages();
  timers_.RunDue(loaded_);
  sources_.DispatchAll();
}

// The first loaded form, in load order, that is visible and that PersonMayClose allows; both
// console commands and idle closing act on it.
Form* HeadlessToolkit::ClosableVisibleForm() const {
  for (Form* form : loaded_) {
    if (form->visible && PersonMayClose(*form)) return form;
  }
  return nullptr;
}

bool HeadlessToolkit::PersonIsAbsent() const {
  return options_.mode == HeadlessMode::kNone || input_closed_;
}

void HeadlessToolkit::WaitEvents(int timeout_ms) {
  // With no queued actions and nobody to act, the closable visible form is closed and this call
  // skips the wait; this happens only with close_main_form_when_idle.
  if (user_actions_.empty() && PersonIsAbsent() && options_.close_main_form_when_idle) {
    if (Form* form = ClosableVisibleForm()) {
      CloseForm(*form);
      return;
    }
  }

  const WaitList waits = sources_.CollectWaits();
  // The input is watched only while a form can take a command.
  const bool watch_input =
      options_.mode == HeadlessMode::kConsole && !input_closed_ && ClosableVisibleForm();

  int sleep_ms = std::max(0, timeout_ms);
  const int timer_ms = timers_.MsUntilNext(loaded_);
  if (timer_ms >= 0) sleep_ms = std::min(sleep_ms, timer_ms);
  // Queued actions must run now, so the wait only polls.
  if (!user_actions_.empty()) sleep_ms = 0;

  // A failed wait is reported, and the round still runs.
  if (!system_->Wait(waits, watch_input, sleep_ms)) {
    err_ << "olma-setup: waiting for events failed\n";
  }
  DoEvents();
}

// Console mode -------------------------------------------------------------------------

std::string HeadlessToolkit::ReadConsoleLine() {
  // Returns a line without its line feed or a trailing carriage return. After the input has ended
  // it returns the unterminated rest, and then an empty string each time.
  while (true) {
    const auto end = input_buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = input_buffer_.substr(0, end);
      input_buffer_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (input_closed_) {
      std::string rest;
      rest.swap(input_buffer_);
      return rest;
    }
    // Blocks for more input; the loop ends at the next line feed or at the end of the input.
    if (system_->ReadInput(input_buffer_, true) == HeadlessSystem::InputRead::kClosed) {
      input_closed_ = true;
    }
  }
}

void HeadlessToolkit::ReadConsoleInput() {
  // Reads everything available without blocking; kNothingYet stops the reading.
  while (!input_closed_) {
    const auto read = system_->ReadInput(input_buffer_, false);
    if (read == HeadlessSystem::InputRead::kNothingYet) break;
    if (read == HeadlessSystem::InputRead::kClosed) input_closed_ = true;
  }
  // Each complete line becomes a posted command, and a partial line stays in the buffer for a
  // later round.
  for (auto end = input_buffer_.find('\n'); end != std::string::npos;
       end = input_buffer_.find('\n')) {
    std::string command = input_buffer_.substr(0, end);
    input_buffer_.erase(0, end + 1);
    if (!command.empty() && command.back() == '\r') command.pop_back();
    PostUserAction([this, command] { HandleConsoleCommand(command); });
  }
}

// The person's choices on the visible form are numbered in control order: each item of a
// combo box, each enabled button and check box; 0 closes the form.
void HeadlessToolkit::HandleConsoleCommand(const std::string& command) {
  // The form is looked up again when the action runs, as it may have changed since the line was
  // read.
  Form* form = ClosableVisibleForm();
  if (!form) return;
  if (command == "0") {
    CloseForm(*form);
    return;
  }
  // The numbers follow PrintForm's: control order, with only visible and enabled controls counted.
  // A combo box with two items followed by a button gives 1 and 2 for the items and 3 for the
  // button.
  int choice = 0;
  for (Control* control : form->controls) {
    if (!control->visible || !control->enabled) continue;
    if (auto* combo = dynamic_cast<ComboBox*>(control)) {
      for (std::size_t item = 0; item < combo->items.size(); ++item) {
        if (command == std::to_string(++choice)) {
          // Choosing an item selects it and prints the form again; a button's Click is not
          // followed by a print here.
          combo->SetListIndex(static_cast<int>(item));
          PrintForm(*form);
          return;
        }
      }
    } else if (auto* button = dynamic_cast<CommandButton*>(control)) {
      if (command == std::to_string(++choice)) {
        if (button->Click) button->Click();
        return;
      }
    } else if (auto* check = dynamic_cast<CheckBox*>(control)) {
      if (command == std::to_string(++choice)) {
        check->Toggle();
        PrintForm(*form);
        return;
      }
    }
  }
  // Reached for a number beyond the last choice and for any text that is not one of the numbers.
  out_ << "Please choose one of the numbers shown.\n" << std::flush;
}

void HeadlessToolkit::PrintForm(const Form& form) {
  // A form without a Close handler prints only its labels' captions, with no menu.
  if (!form.Close) {
    for (Control* control : form.controls) {
      if (dynamic_cast<Label*>(control) && !control->caption.empty()) {
        out_ << "[" << control->caption << "]\n";
      }
    }
    out_ << std::flush;
    return;
  }
  out_ << "\n== " << form.caption << " ==\n";
  int choice = 0;
  for (Control* control : form.controls) {
    if (!control->visible) continue;
    const bool usable = control->enabled;
    if (auto* combo = dynamic_cast<ComboBox*>(control)) {
      for (std::size_t item = 0; item < combo->items.size(); ++item) {
        const bool selected = static_cast<int>(item) == combo->list_index;
        // The selected item is marked with "<"; a disabled control shows "-" and uses up no
        // number.
        out_ << "  (" << (usable ? std::to_string(++choice) : "-") << ") " << combo->items[item]
             << (selected ? "  <" : "") << "\n";
      }
    } else if (auto* button = dynamic_cast<CommandButton*>(control)) {
      out_ << "  (" << (usable ? std::to_string(++choice) : "-") << ") " << button->caption << "\n";
    } else if (auto* check = dynamic_cast<CheckBox*>(control)) {
      // Only the value 1 shows as checked.
      out_ << "  (" << (usable ? std::to_string(++choice) : "-") << ") ["
           << (check->value == 1 ? "x" : " ") << "] " << check->caption << "\n";
    } else if (!control->caption.empty()) {
      std::string caption = control->caption;
      while (!caption.empty() && caption.back() == '\n') caption.pop_back();
      out_ << "  " << caption << "\n";
    }
  }
  // The prompt stays at the end of the line, waiting for the next number.
  out_ << "  (0) close\n> " << std::flush;
}

}  // namespace olma
