#pragma once

namespace olma {

// The X class of every window the launcher shows: a second start finds the first's windows
// by it, and window managers group them.
inline constexpr char kLauncherWindowClass[] = "olma-setup";

}  // namespace olma
