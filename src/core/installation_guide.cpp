// The installation guide opens beside the main form the first time it appears in a run.
#include "core/launcher.h"
#include "core/pass_steps.h"

namespace olma {

void OpenInstallationGuideOnce(Launcher& launcher) {
  if (launcher.checks.guide_counter == 0) {
    const bool german = launcher.forms.frm1.cb1.list_index == 0;
    Files& files = launcher.platform.files;
    const std::string path = files.CurrentDirectory() + kPathSeparator +
                             (german ? "Installation_GE.pdf" : "Installation_EN.pdf");
    if (files.FileExists(path)) {
      launcher.trace.Line("Installation guide: " + path);
      if (!launcher.platform.shell.OpenDocument(path))
        launcher.trace.Line("Could not open: " + path);
    }
  }
  ++launcher.checks.guide_counter;
}

}  // namespace olma
