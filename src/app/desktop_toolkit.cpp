/*
 * Opens the FLTK toolkit when built with OLMA_DESKTOP; otherwise returns nullptr with a fixed
 * reason.
 */
#include "app/desktop_toolkit.h"

#ifdef OLMA_DESKTOP
#include "platform/fltk/fltk_toolkit.h"
#endif

namespace olma {

std::unique_ptr<Toolkit> OpenDesktopToolkit(Clock& clock, std::string& reason) {
#ifdef OLMA_DESKTOP
  return FltkToolkit::Open(clock, reason);
#else
  (void)clock;
  reason = "this build has no desktop toolkit";
  return nullptr;
#endif
}

}  // namespace olma
