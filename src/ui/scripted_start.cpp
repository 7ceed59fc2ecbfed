#include "ui/scripted_start.h"

#include "core/launcher.h"

namespace olma {

void ArrangeScriptedStart(Launcher& launcher, const std::string& language, bool press_start) {
  if (language.empty() && !press_start) return;
  launcher.forms.frm1.Activate = [&launcher, language, press_start] {
    launcher.forms.frm1.Activate = nullptr;  // only the first appearance
    launcher.platform.toolkit.PostUserAction([&launcher, language, press_start] {
      MainForm& frm1 = launcher.forms.frm1;
      if (frm1.cb1.enabled && !language.empty()) frm1.cb1.SetListIndex(language == "EN" ? 1 : 0);
      if (press_start && frm1.cmd1.enabled && frm1.cmd1.Click) frm1.cmd1.Click();
    });
  };
}

}  // namespace olma
