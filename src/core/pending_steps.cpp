// Steps of a pass whose modules are not written yet: each lets the pass go on as if its
// check had passed.
#include "core/launcher.h"
#include "core/pass_steps.h"
#include "handoff/handoff.h"

namespace olma {

void ValidateDescriptor(Launcher&) {}
bool DescriptorIsValid(const Launcher&) {
  return true;
}
void ShowDescriptorVerdict(Launcher&) {}
void CloseRunningProgram(Launcher&, std::string_view, std::string_view, std::string_view,
                         std::string_view) {}
void QuerySystemInfo(Launcher& launcher) {
  launcher.settings.os_verdict = true;
}
void ShowOsVerdict(Launcher&) {}
bool RunHostVerdicts(Launcher&) {
  return true;
}
bool CheckFreeSpace(Launcher&) {
  return true;
}
void OpenInstallationGuideOnce(Launcher&) {}
void cmd1_Click(Launcher&) {}

}  // namespace olma
