#include "ui/scripted_start.h"

#include "core/launcher.h"

namespace olma {

void ArrangeScriptedStart(Launcher& launcher, const std::string& language, bool press_start) {
  if (language.empty() && !press_start) return;
  launcher.forms.frm1.Activate = [&launcher, language, press_start] {
    Launcher& run = launcher;
    const std::string chosen = language;
    const bool press = press_start;
    // Only the first appearance. Clearing the handler destroys this closure, so only the
    // copies above are used from here on.
    run.forms.frm1.Activate = nullptr;
    run.platform.toolkit.PostUserAction([&run, chosen, press] {
      MainForm& frm1 = run.forms.frm1;
      if (frm1.cb1.enabled && !chosen.empty()) frm1.cb1.SetListIndex(chosen == "EN" ? 1 : 0);
      if (press && frm1.cmd1.enabled && frm1.cmd1.Click) frm1.cmd1.Click();
    });
  };
}

}  // namespace olma
