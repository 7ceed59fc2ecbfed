#include "platform/fltk/trace_window.h"
#include "platform/fltk/window_class.h"

#include <FL/Fl.H>

namespace olma {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;

}  // namespace

TraceWindow::TraceWindow() : Fl_Double_Window(kWidth, kHeight, "Trace") {
  display_ = new Fl_Text_Display(0, 0, kWidth, kHeight);
  display_->buffer(&buffer_);
  display_->textfont(FL_COURIER);
  display_->textsize(12);
  end();
  resizable(display_);
  xclass(kLauncherWindowClass);
  position(Fl::w() - kWidth - 20 > 0 ? Fl::w() - kWidth - 20 : 0, 20);
}

TraceWindow::~TraceWindow() {
  // The display must let go of the buffer before the buffer goes.
  display_->buffer(nullptr);
}

void TraceWindow::Append(const std::string& line) {
  buffer_.append(line.c_str());
  buffer_.append("\n");
  ++line_count_;
  // Keep the newest line in view.
  display_->scroll(line_count_, 0);
}

}  // namespace olma
