/*
 * Shows the text in a modal box with one OK button, brought to the foreground, with an error or
 * information icon.
 */
#include "app/win32/report_box.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

namespace olma {

void ShowReportBox(const std::string& text, bool is_error) {
  MessageBoxW(nullptr, Wide(text).c_str(), L"olma-setup",
              MB_OK | MB_SETFOREGROUND | (is_error ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace olma
