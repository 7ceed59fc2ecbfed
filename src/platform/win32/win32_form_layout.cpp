// The windows of a form's controls, their fonts and their places. Where the launcher fixes
// a size in twips it is kept; the other controls are stacked from the top in their order.

#include "platform/win32/win32_api.h"
// The common controls need the basic types first.
#include <commctrl.h>

#include "platform/win32/win32_text.h"
#include "platform/win32/win32_toolkit.h"

namespace olma {
namespace {

constexpr int kTwipsPerInch = 1440;
constexpr int kFirstControlId = 100;

// Stacked layout, in pixels at 96 dots per inch.
constexpr int kMargin = 12;
constexpr int kGap = 8;
constexpr int kStackedClientWidth = 420;
constexpr int kLabelHeight = 36;
constexpr int kButtonHeight = 28;
constexpr int kCheckBoxHeight = 20;
constexpr int kComboBoxHeight = 24;
constexpr int kComboBoxListHeight = 120;
constexpr int kProgressBarHeight = 18;

// Named fonts are the launcher's design fonts at their usual size; the others follow the
// system's message font.
constexpr int kNamedFontPoints = 8;
constexpr int kMessageFontPoints = 9;

int FromTwips(int twips, UINT dpi) {
  return MulDiv(twips, static_cast<int>(dpi), kTwipsPerInch);
}

int Scaled(int pixels, UINT dpi) {
  return MulDiv(pixels, static_cast<int>(dpi), 96);
}

bool HasPlacement(const Control& control) {
  return control.width_twips > 0 && control.height_twips > 0;
}

int StackedHeight(const Control& control) {
  if (dynamic_cast<const CommandButton*>(&control)) return kButtonHeight;
  if (dynamic_cast<const CheckBox*>(&control)) return kCheckBoxHeight;
  if (dynamic_cast<const ComboBox*>(&control)) return kComboBoxHeight;
  if (dynamic_cast<const ProgressBar*>(&control)) return kProgressBarHeight;
  return kLabelHeight;
}

struct WindowKind {
  const wchar_t* window_class;
  DWORD style;
};

WindowKind KindOf(const Control& control) {
  if (dynamic_cast<const CommandButton*>(&control)) {
    return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP};
  }
  // The check box's value is the launcher's: it changes the value, the window shows it.
  if (dynamic_cast<const CheckBox*>(&control)) {
    return {L"BUTTON", BS_CHECKBOX | WS_TABSTOP | WS_GROUP};
  }
  // Each control is a group of its own: the arrow keys change the combo box's selection and
  // never move the focus.
  if (dynamic_cast<const ComboBox*>(&control)) {
    return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP};
  }
  if (dynamic_cast<const ProgressBar*>(&control)) return {PROGRESS_CLASSW, 0};
  return {L"STATIC", SS_LEFT | SS_NOPREFIX};
}

HFONT MakeFont(const std::string& face, UINT dpi) {
  LOGFONTW font{};
  if (face.empty()) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      font = metrics.lfMessageFont;
    }
    font.lfHeight = -MulDiv(kMessageFontPoints, static_cast<int>(dpi), 72);
  } else {
    const std::wstring wide = Wide(face);
    wcsncpy(font.lfFaceName, wide.c_str(), LF_FACESIZE - 1);
    font.lfHeight = -MulDiv(kNamedFontPoints, static_cast<int>(dpi), 72);
    font.lfCharSet = DEFAULT_CHARSET;
  }
  font.lfWeight = font.lfWeight == 0 ? FW_NORMAL : font.lfWeight;
  return CreateFontIndirectW(&font);
}

// The window's size for a client area of this size. Windows 10 (1607 on) measures the
// frame for each monitor's DPI; older systems and Wine's older releases lack that call and
// have one DPI for the whole screen.
RECT FrameAround(HWND window, int client_width, int client_height, UINT dpi) {
  using AdjustForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi = reinterpret_cast<AdjustForDpiCall>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  RECT frame{0, 0, client_width, client_height};
  if (!adjust_for_dpi || !adjust_for_dpi(&frame, style, FALSE, ex_style, dpi)) {
    frame = RECT{0, 0, client_width, client_height};
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  }
  return frame;
}

}  // namespace

void Win32Toolkit::CreateControls(FormWindow& form_window) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  int id = kFirstControlId;
  for (Control* control : form_window.form->controls) {
    WindowKind kind = KindOf(*control);
    ControlWindow control_window;
    control_window.control = control;
    control_window.id = id++;
    // The form's first button is its default one: Enter presses it.
    if (dynamic_cast<const CommandButton*>(control) && form_window.default_button_id == 0) {
      kind.style = (kind.style & ~static_cast<DWORD>(BS_PUSHBUTTON)) | BS_DEFPUSHBUTTON;
      form_window.default_button_id = control_window.id;
    }
    control_window.window = CreateWindowExW(
        0, kind.window_class, L"", WS_CHILD | kind.style, 0, 0, 0, 0, form_window.window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_window.id)), instance, nullptr);
    // Everything is shown by the first bringing up to date.
    control_window.visible = false;
    control_window.enabled = true;
    control_window.caption.clear();
    form_window.controls.push_back(std::move(control_window));
  }
  UINT_PTR timer_id = 1;
  for (Timer* timer : form_window.form->timers) {
    form_window.timers.push_back(TimerWindow{timer, timer_id++, 0, false});
  }
}

void Win32Toolkit::ApplyFonts(FormWindow& form_window) {
  for (HFONT font : form_window.fonts) DeleteObject(font);
  form_window.fonts.clear();
  const HFONT form_font = MakeFont(form_window.form->font, form_window.dpi);
  form_window.fonts.push_back(form_font);
  for (ControlWindow& control_window : form_window.controls) {
    HFONT font = form_font;
    if (!control_window.control->font.empty()) {
      font = MakeFont(control_window.control->font, form_window.dpi);
      form_window.fonts.push_back(font);
    }
    SendMessageW(control_window.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

void Win32Toolkit::Layout(FormWindow& form_window) {
  const UINT dpi = form_window.dpi;
  const int stacked_width = Scaled(kStackedClientWidth, dpi);
  int top = Scaled(kMargin, dpi);
  const int margin = Scaled(kMargin, dpi);
  const int row_width = stacked_width - 2 * margin;
  auto& controls = form_window.controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& control = *controls[i].control;
    // A drop-down list's window height is that of its open list.
    const int list_height = Scaled(kComboBoxListHeight, dpi);
    if (HasPlacement(control)) {
      const int height = FromTwips(control.height_twips, dpi);
      MoveWindow(controls[i].window, FromTwips(control.left_twips, dpi),
                 FromTwips(control.top_twips, dpi), FromTwips(control.width_twips, dpi),
                 dynamic_cast<const ComboBox*>(&control) ? height + list_height : height, TRUE);
      continue;
    }
    const int combo_height = Scaled(kComboBoxHeight, dpi);
    const bool labels_next_box = dynamic_cast<const Label*>(&control) && i + 1 < controls.size() &&
                                 dynamic_cast<const ComboBox*>(controls[i + 1].control) &&
                                 !HasPlacement(*controls[i + 1].control);
    if (labels_next_box) {
      // The label stands on the box's left, as its caption.
      const int label_width = row_width / 3;
      MoveWindow(controls[i].window, margin, top + Scaled(4, dpi), label_width - margin,
                 combo_height - Scaled(4, dpi), TRUE);
      MoveWindow(controls[i + 1].window, margin + label_width, top, row_width - label_width,
                 combo_height + list_height, TRUE);
      top += combo_height + Scaled(kGap, dpi);
      ++i;
      continue;
    }
    const int height = Scaled(StackedHeight(control), dpi);
    const int window_height =
        dynamic_cast<const ComboBox*>(&control) ? height + list_height : height;
    MoveWindow(controls[i].window, margin, top, row_width, window_height, TRUE);
    top += height + Scaled(kGap, dpi);
  }

  // The design's size, and the stacked one, are those of the client area: the frame and
  // caption come on top, as thick as the window's DPI makes them.
  const int client_width = form_window.design_width_twips > 0
                               ? FromTwips(form_window.design_width_twips, dpi)
                               : stacked_width;
  const int client_height = form_window.design_height_twips > 0
                                ? FromTwips(form_window.design_height_twips, dpi)
                                : top - Scaled(kGap, dpi) + Scaled(kMargin, dpi);
  const RECT frame = FrameAround(form_window.window, client_width, client_height, dpi);
  SetWindowPos(form_window.window, nullptr, 0, 0, frame.right - frame.left,
               frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace olma
