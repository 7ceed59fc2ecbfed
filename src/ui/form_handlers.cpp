/*
 * Event handlers of the main form and of the progress form's timer, each reading and writing the
 * shared launcher state.
 */
#include "ui/form_handlers.h"

#include <algorithm>

#include "core/launcher.h"
#include "core/run_flag.h"
#include "ui/texts.h"

namespace olma {

void frm1_Load(Launcher& launcher) {
  std::string& language = launcher.settings.language;
  // Any stored code other than GE or EN falls back to GE, so the list index below is always 0 or
  // 1.
  if (language != "GE" && language != "EN") language = "GE";
  ComboBox& cb1 = launcher.forms.frm1.cb1;
  cb1.AddItem("Deutsch");
  cb1.AddItem("English");
  cb1.SetListIndex(language == "GE" ? 0 : 1);
}

void cb1_Click(Launcher& launcher) {
  LoadTexts(launcher);
}

void chk1_Click(Launcher& launcher) {
  launcher.platform.toolkit.ShowTraceWindow(launcher.forms.frm1.chk1.value == 1);
}

void frm1_Close(Launcher& launcher) {
  RequestQuit(launcher);
}

// The main form's layout is fixed; a new size changes nothing.
void frm1_ReSize(Launcher&) {}

void tmr2_Timer(Launcher& launcher) {
  ProgressForm& frm5 = launcher.forms.frm5;
  const std::int64_t position = launcher.package.read_position;
  const std::int64_t length = launcher.package.file_length;
  frm5.pro1.SetValue(static_cast<int>(std::clamp<std::int64_t>(position, 0, frm5.pro1.max)));
  launcher.platform.toolkit.DoEvents();
  // A length of 0 or less shows 0%; otherwise, for example, position 512 of 2048 gives 25%.
  const std::int64_t percent = length > 0 ? position * 100 / length : 0;
  frm5.lbl6.SetCaption(std::to_string(percent) + "%");
}

}  // namespace olma
