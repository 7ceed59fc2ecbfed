#pragma once

#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "platform/fltk/fltk_toolkit.h"

namespace olma::testing {

// The widget that shows a control of a shown form: the form's window holds them in the
// order of the form's controls. nullptr while the form has no window on the screen.
template <typename Widget = Fl_Widget>
Widget* WidgetOf(const FltkToolkit& toolkit, const Form& form, const Control& control) {
  Fl_Window* window = fl_find(static_cast<Window>(toolkit.NativeWindow(form)));
  if (window == nullptr) return nullptr;
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    if (form.controls[i] == &control) {
      return dynamic_cast<Widget*>(window->child(static_cast<int>(i)));
    }
  }
  return nullptr;
}

}  // namespace olma::testing
