/*
 * Builds a form's FLTK window and keeps it in step with the plain form. The constructor makes a
 * ControlMirror for each control, placing designed controls at their twip positions and stacking
 * the rest in full-width rows, then sizes the window to the design or to the rows. Sync rewrites
 * the window only when the form reports changes, and it changes the cursor only when the busy
 * state differs from what is shown. While the toolkit's hook says input is blocked, input events
 * and the close box are swallowed.
 */
#include "platform/fltk/form_window.h"

#include <FL/Fl.H>

#include <algorithm>

#include "platform/fltk/twips.h"
#include "platform/fltk/window_class.h"

namespace olma {
namespace {

constexpr int kMargin = 12;
constexpr int kRowHeight = 26;
constexpr int kUndesignedWidth = 320;

// A control without a design goes below the one before it.
PixelBox PlaceControl(const Control& control, int& next_row_y, int form_width) {
  // A designed control keeps its box and pushes the next row below it: top 300 and height 375
  // twips give y 20 and h 25, so next_row_y becomes at least 51.
  if (control.width_twips > 0 && control.height_twips > 0) {
    PixelBox box{Pixels(control.left_twips), Pixels(control.top_twips), Pixels(control.width_twips),
                 Pixels(control.height_twips)};
    next_row_y = std::max(next_row_y, box.y + box.h + kMargin / 2);
    return box;
  }
  // A control without a design spans the form minus both margins and takes a 26-pixel row plus a
  // 6-pixel gap.
  PixelBox box{kMargin, next_row_y, form_width - 2 * kMargin, kRowHeight};
  next_row_y += kRowHeight + kMargin / 2;
  return box;
}

int FormWidth(const Form& form) {
  return form.width_twips > 0 ? Pixels(form.width_twips) : kUndesignedWidth;
}

// Only these count as the person's input; focus, drawing and window-manager events still pass
// while input is blocked.
bool IsInput(int event) {
  switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOUSEWHEEL:
    case FL_KEYDOWN:
    case FL_KEYUP:
    case FL_SHORTCUT:
    case FL_PASTE:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_RELEASE:
      return true;
    default:
      return false;
  }
}

}  // namespace

FormWindow::FormWindow(Form& form, FormWindowHooks hooks)
    : Fl_Double_Window(FormWidth(form), 10), form_(form), hooks_(std::move(hooks)) {
  int next_row_y = kMargin;
  const int width = FormWidth(form);
  for (Control* control : form.controls) {
    auto mirror =
        ControlMirror::Create(*control, PlaceControl(*control, next_row_y, width), hooks_.post);
    // Create may return nothing, and such a control then has no widget.
    if (mirror) mirrors_.push_back(std::move(mirror));
  }
  end();
  // Without a designed height, the window ends one margin below the last stacked row.
  const int height = form.height_twips > 0 ? Pixels(form.height_twips) : next_row_y + kMargin;
  size(width, height);
  position((Fl::w() - width) / 2, (Fl::h() - height) / 2);
  callback(CloseBoxPressed, this);
  // Window managers group the launcher's windows by this class.
  xclass(kLauncherWindowClass);
}

void FormWindow::Sync(bool busy) {
  if (form_.HasChanges()) {
    // Cleared first: what the widgets change on the way is marked anew.
    form_.ClearChanges();
    SyncForm();
  }
  if (shown() && busy != shown_busy_) {
    shown_busy_ = busy;
    cursor(busy ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
  }
  // When the window is hidden the flag resets, so the next show sets the cursor again.
  if (!shown()) shown_busy_ = false;
}

void FormWindow::SyncForm() {
  if (form_.caption != shown_caption_) {
    shown_caption_ = form_.caption;
    copy_label(shown_caption_.c_str());
  }
  for (auto& mirror : mirrors_) mirror->Sync();
  // Visibility is applied last, after the caption and the controls are up to date.
  if (form_.visible && !shown()) show();
  if (!form_.visible && shown()) hide();
}

int FormWindow::handle(int event) {
  // Returning 1 swallows the event, so no widget sees it.
  if (IsInput(event) && hooks_.input_blocked()) return 1;
  return Fl_Double_Window::handle(event);
}

void FormWindow::CloseBoxPressed(Fl_Widget*, void* data) {
  auto* window = static_cast<FormWindow*>(data);
  // Escape is not the close box.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  // The close box does nothing while a message box is open.
  if (window->hooks_.input_blocked()) return;
  window->hooks_.close_box(window->form_);
}

}  // namespace olma
