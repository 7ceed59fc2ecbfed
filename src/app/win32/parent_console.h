#pragma once

namespace olma {

// Standard output and error go to the console of the program that started this one, when
// they lead nowhere (a windowed program started from a command prompt). Redirected ones
// are kept. False when one of them still leads nowhere: what is written there may go unread.
bool UseParentConsole();

}  // namespace olma
