#pragma once

#include <functional>
#include <memory>

#include "platform/toolkit.h"

namespace olma {

// Queues what a person did on a widget, so that the launcher's handler runs in the event
// round, not inside the widget's own callback.
using PostAction = std::function<void(std::function<void()>)>;

struct PixelBox {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// One control's widget. The plain control is the truth: Sync brings the widget up to date
// with it, and the person's input on the widget is posted back as a change of the control
// that runs its handler.
class ControlMirror {
 public:
  // The widget goes into the FLTK group that is current.
  static std::unique_ptr<ControlMirror> Create(Control& control, PixelBox box, PostAction post);
  virtual ~ControlMirror() = default;
  virtual void Sync() = 0;
};

}  // namespace olma
