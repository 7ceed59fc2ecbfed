// The checks of a pass until their modules are written: each lets the pass go on.
#include "core/launcher.h"
#include "core/pass_steps.h"

namespace olma {

void CloseRunningProgram(Launcher&, std::string_view, std::string_view, std::string_view,
                         std::string_view) {}
void QuerySystemInfo(Launcher& launcher) { launcher.settings.os_verdict = true; }
void ShowOsVerdict(Launcher&) {}
bool RunHostVerdicts(Launcher&) { return true; }
bool CheckFreeSpace(Launcher&) { return true; }
void OpenInstallationGuideOnce(Launcher&) {}

}  // namespace olma
