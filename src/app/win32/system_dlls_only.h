#pragma once

namespace olma {

// Every library loaded from now on, by the launcher or by the system on its behalf, comes
// from the system folder: a DLL planted beside a launcher in a download folder or on a
// medium is never loaded. Where the system lacks the call (Windows 7 without its update),
// only the current folder leaves the search.
void LoadSystemDllsOnly();

}  // namespace olma
