#pragma once

#include <FL/Fl_Double_Window.H>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fltk/control_mirror.h"
#include "platform/toolkit.h"

namespace olma {

// What a form's window asks of the toolkit.
struct FormWindowHooks {
  PostAction post;
  // The person asked to close the form with the window's close box.
  std::function<void(Form&)> close_box;
  // While a message box is open, the forms take no input.
  std::function<bool()> input_blocked;
};

// A loaded form's window: its controls' widgets, placed by the form's design, mirrored
// from the plain form whenever something of it changed.
class FormWindow : public Fl_Double_Window {
 public:
  FormWindow(Form& form, FormWindowHooks hooks);
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // Caption, visibility, the busy pointer and every control.
  void Sync(bool busy);
  int handle(int event) override;

 private:
  static void CloseBoxPressed(Fl_Widget* widget, void* data);
  // Caption, size, visibility and every control, once something of the form changed.
  void SyncForm();

  Form& form_;
  FormWindowHooks hooks_;
  std::vector<std::unique_ptr<ControlMirror>> mirrors_;
  std::string shown_caption_;
  bool shown_busy_ = false;
};

}  // namespace olma
