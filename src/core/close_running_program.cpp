// Closes a product program that is still running, so that the setup can replace it.
#include "core/launcher.h"
#include "core/pass_steps.h"
#include "core/text.h"

namespace olma {
namespace {

constexpr int kWalkSteps = 5001;
constexpr std::size_t kTitleChars = 142;  // a title buffer of 143 with its NUL

// Steps through the z-order from the start window for a title that contains the given one.
WindowHandle WalkForTitle(WindowList& windows, std::string_view title, bool forwards) {
  WindowHandle window = windows.StartWindow();
  for (int step = 0; step < kWalkSteps; ++step) {
    window = forwards ? windows.NextWindow(window) : windows.PreviousWindow(window);
    // Past the end of the list every further step stays there and reads no title.
    if (window == 0) return 0;
    const std::string seen = windows.Title(window, kTitleChars);
    if (!seen.empty() && Contains(seen, title)) return window;
  }
  return 0;
}

}  // namespace

void CloseRunningProgram(Launcher& launcher, std::string_view file_name,
                         std::string_view trace_line, std::string_view window_class,
                         std::string_view window_title) {
  if (!launcher.platform.files.FileExists(launcher.settings.prog_path + std::string(file_name))) {
    return;
  }
  launcher.trace.Line(trace_line);
  Toolkit& toolkit = launcher.platform.toolkit;
  WindowList& windows = launcher.platform.window_list;
  windows.BringToTop(toolkit.Handle(launcher.forms.frm1));

  WindowHandle window = windows.FindWindow(window_class, window_title);
  if (window == 0) {
    // The program may still be opening its window.
    toolkit.DoEvents();
    window = windows.FindWindow(window_class, window_title);
  }
  if (window == 0) window = WalkForTitle(windows, window_title, true);
  if (window == 0) window = WalkForTitle(windows, window_title, false);
  if (window != 0) windows.SendCloseRequest(window);
}

}  // namespace olma
