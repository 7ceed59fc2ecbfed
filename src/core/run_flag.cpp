/*
 * Keeps the quit request in the wait form's tag, which counts only when exactly "1".
 */
#include "core/run_flag.h"

#include "core/launcher.h"

namespace olma {

bool QuitRequested(const Launcher& launcher) {
  return launcher.forms.frm2.tag == "1";
}

void RequestQuit(Launcher& launcher) {
  launcher.forms.frm2.tag.assign(1, '1');
}

}  // namespace olma
