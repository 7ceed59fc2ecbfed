#pragma once

#include <string_view>
#include <vector>

#include "platform/headless/headless_toolkit.h"
#include "platform/window_list.h"

namespace olma {

// Without a display the only top-level windows are the launcher's own forms.
class HeadlessWindowList : public WindowList {
 public:
  // The class every form's window has.
  static constexpr std::string_view kFormClass = "OlmaSetupForm";

  explicit HeadlessWindowList(HeadlessToolkit& toolkit) : toolkit_(toolkit) {}

  WindowHandle FindWindow(std::string_view window_class, std::string_view title) override;
  // The topmost visible form.
  WindowHandle StartWindow() override;
  WindowHandle NextWindow(WindowHandle window) override;
  WindowHandle PreviousWindow(WindowHandle window) override;
  std::string Title(WindowHandle window, std::size_t max_chars) override;
  // The form is closed as if its close box had been pressed.
  void SendCloseRequest(WindowHandle window) override;
  void BringToTop(WindowHandle window) override;

 private:
  // The loaded forms from the top of the z-order down; a form loaded since the last look
  // goes on top.
  const std::vector<Form*>& ZOrder();
  Form* FormOf(WindowHandle window);

  HeadlessToolkit& toolkit_;
  std::vector<Form*> z_order_;
};

}  // namespace olma
