#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include <string>

namespace olma {

// Every trace line as it is written, the newest at the bottom, the earlier ones
// scrollable. Lines are kept while the window is hidden.
class TraceWindow : public Fl_Double_Window {
 public:
  TraceWindow();
  ~TraceWindow() override;
  TraceWindow(const TraceWindow&) = delete;
  TraceWindow& operator=(const TraceWindow&) = delete;

  void Append(const std::string& line);

 private:
  Fl_Text_Buffer buffer_;
  Fl_Text_Display* display_;
  int line_count_ = 0;
};

}  // namespace olma
