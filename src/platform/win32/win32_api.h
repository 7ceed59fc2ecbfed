#pragma once

// The Windows API for the backends. Its headers name some calls by macros that would
// rename the platform interfaces' own members of the same name.
#include <windows.h>

#undef MessageBox
#undef FindWindow
