#pragma once

#include <FL/Fl_Double_Window.H>

#include <optional>
#include <string>

#include "platform/toolkit.h"

namespace olma {

// A verdict box: exclamation icon, the text, OK or Yes and No. Its own window, owned by no
// other; whoever shows it runs the event rounds until it is answered.
class MessageBoxWindow : public Fl_Double_Window {
 public:
  MessageBoxWindow(const std::string& text, const std::string& caption, MessageBoxButtons buttons);
  MessageBoxWindow(const MessageBoxWindow&) = delete;
  MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;

  std::optional<MessageBoxAnswer> answer() const { return answer_; }

 private:
  static void ButtonPressed(Fl_Widget* button, long answer);
  static void CloseBoxPressed(Fl_Widget* window, void* data);

  MessageBoxButtons buttons_;
  std::string text_;
  std::optional<MessageBoxAnswer> answer_;
};

}  // namespace olma
