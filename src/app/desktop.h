#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/toolkit.h"
#include "platform/window_list.h"

namespace olma {

// Real windows on this computer's display, and the display's list of top-level windows.
struct Desktop {
  std::unique_ptr<Toolkit> toolkit;
  std::unique_ptr<WindowList> window_list;
};

// The desktop, or nothing and a one-line reason when there is no display or the build has
// no desktop toolkit.
std::optional<Desktop> OpenDesktop(Clock& clock, std::string& reason);

// For a second start: the running launcher's window that the person last had in front (its
// main form, or a box open over it) comes to the top of the display, when there is one.
void BringRunningLauncherToFront();

}  // namespace olma
