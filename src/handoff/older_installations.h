#pragma once

#include <string_view>

namespace olma {

struct Launcher;

inline constexpr std::string_view kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Removes the uninstall entries of older revisions of version 5, with their uninstaller
// files; the entry of this revision stays. Silent: only the trace tells.
void RemoveOlderInstallations(Launcher& launcher);

}  // namespace olma
