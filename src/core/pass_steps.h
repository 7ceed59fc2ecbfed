#pragma once

#include <string_view>

namespace olma {

struct Launcher;

// The steps of a pass that stand in their own modules.
void CloseRunningProgram(Launcher& launcher, std::string_view file_name,
                         std::string_view trace_line, std::string_view window_class,
                         std::string_view window_title);
void QuerySystemInfo(Launcher& launcher);
void ShowOsVerdict(Launcher& launcher);
bool RunHostVerdicts(Launcher& launcher);
bool CheckFreeSpace(Launcher& launcher);
void OpenInstallationGuideOnce(Launcher& launcher);

}  // namespace olma
