#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/toolkit.h"

namespace olma {

// The toolkit with real windows on this computer's display; nullptr and a one-line reason
// when there is no display or the build has no desktop toolkit.
std::unique_ptr<Toolkit> OpenDesktopToolkit(Clock& clock, std::string& reason);

}  // namespace olma
