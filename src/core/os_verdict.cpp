/*
 * Judges the operating system from its caption and architecture text, and ends the run with a
 * message when the judgement fails.
 */
#include "core/os_verdict.h"

#include "core/launcher.h"
#include "core/pass_steps.h"
#include "core/run_flag.h"
#include "core/text.h"

namespace olma {

OsVerdict JudgeOperatingSystem(std::string_view caption, std::string_view architecture) {
  OsVerdict verdict;
  // Without both words the verdict keeps its defaults: not Windows, code 0, not acceptable.
  if (!Contains(caption, "Microsoft") || !Contains(caption, "Windows")) return verdict;
  verdict.windows = true;
  if (Contains(caption, "2000")) verdict.code = 5;
  if (Contains(caption, "XP")) verdict.code = 6;
  // Example: "Microsoft Windows 7 Home Premium" gets code 7 and stays unacceptable, since no
  // listed good edition appears and Home clears the flag anyway.
  if (Contains(caption, "7")) {
    for (std::string_view edition : {"Ultimate", "Professional", "Enterprise"}) {
      if (Contains(caption, edition)) verdict.acceptable = true;
    }
    for (std::string_view edition : {"Home", "Starter "}) {
      if (Contains(caption, edition)) verdict.acceptable = false;
    }
    verdict.code = 7;
  }
  if (Contains(caption, "8.1")) {
    if (Contains(caption, "Enterprise") || Contains(caption, "Pro")) verdict.acceptable = true;
    verdict.code = 8;
  }
  if (Contains(caption, "Vista")) verdict.code = 6;
  if (Contains(caption, "10")) {
    verdict.code = 10;
    verdict.acceptable = true;
  }
  // A 32-Bit architecture overrides every earlier acceptance, code 10 included.
  if (Contains(architecture, "32-Bit")) verdict.acceptable = false;
  return verdict;
}

void ShowOsVerdict(Launcher& launcher) {
  launcher.platform.toolkit.HideForm(launcher.forms.frm2);
  launcher.platform.toolkit.MessageBox(
      "This is the wrong OS System.\nPlease contact the morvelia support.\nInstallation aborted.",
      "Wrong OS", MessageBoxButtons::kOk);
  launcher.exit_status = kExitOsVerdict;
  RequestQuit(launcher);
}

}  // namespace olma
