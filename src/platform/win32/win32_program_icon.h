#pragma once

// The resource number of the program's icon; the resource script includes this too.
#define OLMA_PROGRAM_ICON 1

#ifndef RC_INVOKED
#include "platform/win32/win32_api.h"

namespace olma {

// The program's own icon at the system's size for big (SM_CXICON) or small (SM_CXSMICON)
// icons; the system's application icon where the program carries none (the test programs).
// Shared: never destroyed.
HICON ProgramIcon(bool small);

}  // namespace olma
#endif
