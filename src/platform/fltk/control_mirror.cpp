/*
 * Builds one FLTK widget for each form control and keeps the two in step. Sync copies the
 * control's caption, state and values onto the widget, applying only what differs from what the
 * widget last showed. In the other direction, a widget's callback does not change the control
 * itself. Instead it posts an action through PostAction, and the control's handler runs when that
 * action is taken from the queue. Create picks the kind of mirror from the control's type.
 */
#include "platform/fltk/control_mirror.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Progress.H>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/common/label_text.h"
#include "platform/fltk/widget_text.h"

namespace olma {
namespace {

// Every font of the forms is a sans face; FLTK's is close to it at this size.
constexpr int kFontSize = 13;

// What every widget shares: caption, enabled and visible state. Only what changed is
// applied, so an idle round redraws nothing.
template <typename Widget>
class WidgetMirror : public ControlMirror {
 public:
  // Each subclass makes its widget with new, and the mirror does not delete it. FLTK adds a new
  // widget to whichever group is current, which is how the form's window comes to own it.
  WidgetMirror(Control& control, Widget* widget, PostAction post)
      : control_(control), widget_(widget), post_(std::move(post)) {
    widget_->labelfont(FL_HELVETICA);
    widget_->labelsize(kFontSize);
  }

  void Sync() override {
    if (control_.caption != shown_caption_) {
      shown_caption_ = control_.caption;
      // copy_label makes FLTK keep its own copy of the text, so the temporary string may end with
      // this line.
      widget_->copy_label(LiteralLabel(Shown(shown_caption_)).c_str());
      widget_->redraw();
    }
    // active() and visible() return ints, which are compared here as bools; a state that has not
    // changed costs no call.
    if (control_.enabled != (widget_->active() != 0)) {
      control_.enabled ? widget_->activate() : widget_->deactivate();
    }
    if (control_.visible != (widget_->visible() != 0)) {
      control_.visible ? widget_->show() : widget_->hide();
    }
  }

 protected:
  // The caption as the widget shows it.
  virtual std::string Shown(const std::string& caption) const { return caption; }
  Widget& widget() { return *widget_; }
  void Post(std::function<void()> action) { post_(std::move(action)); }

  // The widget's callback calls the mirror's member.
  template <typename Mirror, void (Mirror::*Handler)()>
  void OnInput(Mirror* mirror) {
    // The lambda captures nothing, so it converts to FLTK's plain callback pointer. The mirror
    // travels as the user data, and the member pointer picks the handler.
    widget_->callback([](Fl_Widget*, void* data) { (static_cast<Mirror*>(data)->*Handler)(); },
                      mirror);
  }

 private:
  Control& control_;
  Widget* widget_;  // owned by the form's window
  PostAction post_;
  std::string shown_caption_;
};

class LabelMirror : public WidgetMirror<Fl_Box> {
 public:
  LabelMirror(Label& label, PixelBox b, PostAction post)
      : WidgetMirror(label, new Fl_Box(b.x, b.y, b.w, b.h), std::move(post)) {
    // Text starts at the top left, wraps inside the box and is clipped at its edges.
    widget().align(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
  }

 protected:
  // A label's lines are separated as FLTK expects, with a real line end.
  std::string Shown(const std::string& caption) const override { return LabelLines(caption, "\n"); }
};

class ButtonMirror : public WidgetMirror<Fl_Button> {
 public:
  ButtonMirror(CommandButton& button, PixelBox b, PostAction post)
      : WidgetMirror(button, new Fl_Button(b.x, b.y, b.w, b.h), std::move(post)), button_(button) {
    OnInput<ButtonMirror, &ButtonMirror::Pressed>(this);
  }

 private:
  void Pressed() {
    // Click runs in a later event round, from the queue, not inside the FLTK callback. A button
    // without a Click handler does nothing.
    Post([&button = button_] {
      if (button.Click) button.Click();
    });
  }

  CommandButton& button_;
};

class CheckMirror : public WidgetMirror<Fl_Check_Button> {
 public:
  CheckMirror(CheckBox& check, PixelBox b, PostAction post)
      : WidgetMirror(check, new Fl_Check_Button(b.x, b.y, b.w, b.h), std::move(post)),
        check_(check) {
    OnInput<CheckMirror, &CheckMirror::Toggled>(this);
  }

  void Sync() override {
    WidgetMirror::Sync();
    // Applied in every round. A value of 1 shows as checked and any other value as unchecked, so a
    // widget state the person changed is set back unless the posted toggle has changed the
    // control.
    widget().value(check_.value == 1 ? 1 : 0);
  }

 private:
  // The person's click toggles the control, which runs its handler.
  void Toggled() {
    // The widget has already flipped, so its new state is what the person wants.
    const int wanted = widget().value() ? 1 : 0;
    // Shown again from the control unless the posted toggle changes it.
    check_.MarkChanged();
    Post([&check = check_, wanted] {
      // Toggles only while the control still differs from wanted, so an action that runs after the
      // control has already reached that value does not flip it back.
      if (check.value != wanted) check.Toggle();
    });
  }

  CheckBox& check_;
};

class ComboMirror : public WidgetMirror<Fl_Choice> {
 public:
  ComboMirror(ComboBox& combo, PixelBox b, PostAction post)
      : WidgetMirror(combo, new Fl_Choice(b.x, b.y, b.w, b.h), std::move(post)), combo_(combo) {
    widget().textfont(FL_HELVETICA);
    widget().textsize(kFontSize);
    OnInput<ComboMirror, &ComboMirror::Chosen>(this);
  }

  void Sync() override {
    WidgetMirror::Sync();
    if (combo_.items != shown_items_) {
      shown_items_ = combo_.items;
      // FLTK reads the texts of these items as they are: no submenus, no shortcuts.
      menu_.assign(shown_items_.size() + 1, Fl_Menu_Item{});
      for (std::size_t i = 0; i < shown_items_.size(); ++i) {
        menu_[i].text = shown_items_[i].c_str();
        menu_[i].labelfont_ = FL_HELVETICA;
        menu_[i].labelsize_ = kFontSize;
      }
      widget().menu(menu_.data());
      // Forces the selection to be applied again to the new menu.
      shown_index_ = kNothingShown;
    }
    const int count = static_cast<int>(shown_items_.size());
    // An index outside the list shows nothing: with 3 items, both 3 and -1 become -1.
    const int index = combo_.list_index >= 0 && combo_.list_index < count ? combo_.list_index : -1;
    if (index != shown_index_) {
      shown_index_ = index;
      widget().value(index < 0 ? nullptr : &menu_[static_cast<std::size_t>(index)]);
      widget().redraw();
    }
  }

 private:
  // Differs from -1, the no-selection value, so the first Sync always applies the selection.
  static constexpr int kNothingShown = -2;

  // Choosing an item sets the selection, which runs the click handler.
  void Chosen() {
    const int index = widget().value();
    // value() is negative when no item is chosen.
    if (index < 0) return;
    // Recorded at once so that the next Sync does not set the widget back while the action is
    // still waiting.
    shown_index_ = index;
    combo_.MarkChanged();
    Post([&combo = combo_, index] {
      // Checked again because the items may have changed before the action runs.
      if (index < static_cast<int>(combo.items.size())) combo.SetListIndex(index);
    });
  }

  ComboBox& combo_;
  std::vector<std::string> shown_items_;
  std::vector<Fl_Menu_Item> menu_;
  int shown_index_ = kNothingShown;
};

class ProgressMirror : public WidgetMirror<Fl_Progress> {
 public:
  ProgressMirror(ProgressBar& bar, PixelBox b, PostAction post)
      : WidgetMirror(bar, new Fl_Progress(b.x, b.y, b.w, b.h), std::move(post)), bar_(bar) {
    widget().selection_color(FL_SELECTION_COLOR);
  }

  void Sync() override {
    WidgetMirror::Sync();
    // A maximum below the minimum is raised to it, which also keeps clamp's bounds in order. With
    // min 0, max -5 and value 7, the bar shows 0 on a range of 0 to 0.
    const int max = std::max(bar_.min, bar_.max);
    const int value = std::clamp(bar_.value, bar_.min, max);
    if (bar_.min == shown_min_ && max == shown_max_ && value == shown_value_) return;
    shown_min_ = bar_.min;
    shown_max_ = max;
    shown_value_ = value;
    widget().minimum(static_cast<float>(bar_.min));
    widget().maximum(static_cast<float>(max));
    widget().value(static_cast<float>(value));
  }

 private:
  ProgressBar& bar_;
  int shown_min_ = 0;
  // Together with shown_min_ at 0, this pair can never match a bar, because the max that Sync
  // computes is never below its min; the first Sync therefore always applies the values.
  int shown_max_ = -1;
  int shown_value_ = 0;
};

}  // namespace

std::unique_ptr<ControlMirror> ControlMirror::Create(Control& control, PixelBox box,
                                                     PostAction post) {
  // The types are tried in this order and the first match wins. A control of any other type gets
  // no mirror, and Create returns nullptr.
  if (auto* combo = dynamic_cast<ComboBox*>(&control)) {
    return std::make_unique<ComboMirror>(*combo, box, std::move(post));
  }
  if (auto* button = dynamic_cast<CommandButton*>(&control)) {
    return std::make_unique<ButtonMirror>(*button, box, std::move(post));
  }
  if (auto* check = dynamic_cast<CheckBox*>(&control)) {
    return std::make_unique<CheckMirror>(*check, box, std::move(post));
  }
  if (auto* bar = dynamic_cast<ProgressBar*>(&control)) {
    return std::make_unique<ProgressMirror>(*bar, box, std::move(post));
  }
  if (auto* label = dynamic_cast<Label*>(&control)) {
    return std::make_unique<LabelMirror>(*label, box, std::move(post));
  }
  return nullptr;
}

}  // namespace olma
