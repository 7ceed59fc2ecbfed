/*
 * Builds a message window sized to its text, with an exclamation icon, the text with each @
 * escaped, and either an OK button or Yes and No. A button stores its answer in the window and
 * hides it, and the close box does the same for an OK box only. The window runs no loop of its
 * own; the caller keeps running event rounds until answer() holds a value.
 */
#include "platform/fltk/message_box_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "platform/fltk/widget_text.h"
#include "platform/fltk/window_class.h"

namespace olma {
namespace {

constexpr int kFontSize = 13;
constexpr int kMargin = 16;
constexpr int kIconSize = 36;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 28;
constexpr int kMinTextWidth = 220;

// A yellow warning triangle with an exclamation mark.
class ExclamationIcon : public Fl_Box {
 public:
  ExclamationIcon(int x, int y) : Fl_Box(x, y, kIconSize, kIconSize) {}

  void draw() override {
    // The triangle fills the icon's box, inset one pixel at the sides and two at the top and
    // bottom, with its apex at the horizontal middle.
    const double left = x() + 1, right = x() + w() - 1, top = y() + 2, bottom = y() + h() - 2;
    const double middle = (left + right) / 2;
    fl_color(fl_rgb_color(0xF7, 0xC5, 0x20));
    fl_polygon(static_cast<int>(left), static_cast<int>(bottom), static_cast<int>(middle),
               static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
    fl_color(FL_BLACK);
    fl_loop(static_cast<int>(left), static_cast<int>(bottom), static_cast<int>(middle),
            static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
    // The mark is half the icon's height, centred in the lower four fifths of the box.
    fl_font(FL_HELVETICA_BOLD, h() / 2);
    fl_draw("!", x(), y() + h() / 5, w(), h() * 4 / 5, FL_ALIGN_CENTER);
  }
};

}  // namespace

MessageBoxWindow::MessageBoxWindow(const std::string& text, const std::string& caption,
                                   MessageBoxButtons buttons)
    : Fl_Double_Window(100, 100), buttons_(buttons), text_(LiteralLabel(text)) {
  // The text's size decides the box's size; a trailing line feed adds no room.
  std::string measured = text_;
  while (!measured.empty() && measured.back() == '\n') measured.pop_back();
  // The font is set first because fl_measure measures in the current font. A width of 0 means no
  // wrapping, so each line is as wide as its text.
  fl_font(FL_HELVETICA, kFontSize);
  int text_w = 0, text_h = 0;
  fl_measure(measured.c_str(), text_w, text_h, 0);
  // Four pixels of slack and at least 220 wide; the text area is at least as tall as the icon.
  text_w = std::max(text_w + 4, kMinTextWidth);
  text_h = std::max(text_h, kIconSize);

  // Example: text 300 wide and 40 tall gives a width of 16+36+16+304+16 = 388, buttons at y
  // 16+40+16 = 72, and a height of 72+28+16 = 116.
  const int width = kMargin + kIconSize + kMargin + text_w + kMargin;
  const int buttons_y = kMargin + text_h + kMargin;
  const int height = buttons_y + kButtonHeight + kMargin;
  size(width, height);

  // Widgets made with new before end() join this window, which then owns them.
  new ExclamationIcon(kMargin, kMargin);
  auto* label = new Fl_Box(kMargin * 2 + kIconSize, kMargin, text_w, text_h);
  label->labelfont(FL_HELVETICA);
  label->labelsize(kFontSize);
  label->align(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  // label() keeps the pointer rather than a copy, so the text must live on in text_.
  label->label(text_.c_str());

  if (buttons == MessageBoxButtons::kOk) {
    auto* ok = new Fl_Return_Button((width - kButtonWidth) / 2, buttons_y, kButtonWidth,
                                    kButtonHeight, "OK");
    // The answer rides in the callback's long argument.
    ok->callback(ButtonPressed, static_cast<long>(MessageBoxAnswer::kOk));
  } else {
    // The two buttons and the half margin between them are centred: for width 388, left is
    // (388-168-8)/2 = 106.
    const int left = (width - 2 * kButtonWidth - kMargin / 2) / 2;
    // A return button, so Enter answers Yes; the & marks the shortcut letter.
    auto* yes = new Fl_Return_Button(left, buttons_y, kButtonWidth, kButtonHeight, "&Yes");
    auto* no = new Fl_Button(left + kButtonWidth + kMargin / 2, buttons_y, kButtonWidth,
                             kButtonHeight, "&No");
    yes->callback(ButtonPressed, static_cast<long>(MessageBoxAnswer::kYes));
    no->callback(ButtonPressed, static_cast<long>(MessageBoxAnswer::kNo));
  }
  end();
  copy_label(caption.c_str());
  xclass(kLauncherWindowClass);
  position((Fl::w() - width) / 2, (Fl::h() - height) / 2);
  callback(CloseBoxPressed, this);
}

void MessageBoxWindow::ButtonPressed(Fl_Widget* button, long answer) {
  // The button's window is the box, since every button is made inside it.
  auto* box = static_cast<MessageBoxWindow*>(button->window());
  box->answer_ = static_cast<MessageBoxAnswer>(answer);
  // Hiding alone does not end the caller's wait; answer_ having a value does.
  box->hide();
}

// The close box and Escape answer an OK box; a Yes/No box waits for one of its buttons.
void MessageBoxWindow::CloseBoxPressed(Fl_Widget*, void* data) {
  auto* box = static_cast<MessageBoxWindow*>(data);
  if (box->buttons_ != MessageBoxButtons::kOk) return;
  box->answer_ = MessageBoxAnswer::kOk;
  box->hide();
}

}  // namespace olma
