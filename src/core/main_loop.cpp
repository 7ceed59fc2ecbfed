/*
 * Runs the launcher as repeated passes over one shared Launcher. MainProgram reads the settings,
 * removes stale work folders, calls MainProcedure until QuitRequested holds, then closes the three
 * forms and the answer port and returns the exit status. Each pass validates the package
 * descriptor, reads the host settings, closes running product programs, loads the texts, judges
 * the system, the host and the free space, then shows the main form and waits. A failed verdict
 * sets the exit status and requests the quit; a pass that returns without that request is followed
 * at once by a new one.
 */
#include "core/main_loop.h"

#include "core/launcher.h"
#include "core/package_file.h"
#include "core/pass_steps.h"
#include "core/run_flag.h"
#include "core/text.h"
#include "discovery/answer_rule.h"
#include "ui/texts.h"

namespace olma {
namespace {

// The wait for the person sleeps in the toolkit; this only bounds one sleep.
constexpr int kIdleWaitMs = 1000;

// What CloseRunningProgram is given to find and close one running product program.
struct ProductProgram {
  std::string_view file_name;
  std::string_view trace_line;
  std::string_view window_class;
  std::string_view window_title;
};

constexpr ProductProgram kMixer = {"OLMA_Mixer.exe", "Mixer abschalten,wenn an",
                                   "WindowsForms10.Window.8.app.0.2bf8098_r13_ad1",
                                   "Viva Deziz Eraziv Orazu"};
constexpr ProductProgram kProduct = {"OLMA5.exe", "OLMA5 schließen", "RTClass", "O.L.M.A. 5"};

void Close(Launcher& launcher, const ProductProgram& program) {
  CloseRunningProgram(launcher, program.file_name, program.trace_line, program.window_class,
                      program.window_title);
}

// Returns once a quit is requested or no form is current; either way the pass ends, and
// MainProgram decides whether another one follows.
void WaitForPerson(Launcher& launcher) {
  Toolkit& toolkit = launcher.platform.toolkit;
  while (true) {
    toolkit.WaitEvents(kIdleWaitMs);
    if (QuitRequested(launcher)) return;
    if (!toolkit.HasCurrentForm()) return;
  }
}

}  // namespace

void MainProcedure(Launcher& launcher) {
  Toolkit& toolkit = launcher.platform.toolkit;
  Forms& forms = launcher.forms;

  ValidateDescriptor(launcher);
  ReadHostSettings(launcher);
  launcher.checks.ip_copy = launcher.settings.ip;
  launcher.checks.port_copy = launcher.settings.port;
  if (!DescriptorIsValid(launcher)) {
    ShowDescriptorVerdict(launcher);
    return;
  }

  toolkit.ShowForm(forms.frm2);
  toolkit.DoEvents();
  toolkit.DoEvents();
  toolkit.SetBusyCursor(true);
  ReadInstallIni(launcher);
  Close(launcher, kMixer);
  Close(launcher, kProduct);
  LoadTexts(launcher);
  toolkit.SetBusyCursor(false);
  forms.frm1.SetCaption("Install " + TrimBlanks(launcher.package.header.product) + " Version " +
                        TrimBlanks(launcher.package.header.version));

  if (launcher.settings.check_os_version != 0) {
    QuerySystemInfo(launcher);
  } else {
    launcher.settings.os_verdict = true;
  }
  if (!launcher.settings.os_verdict) {
    ShowOsVerdict(launcher);
    return;
  }

  if (!RunHostVerdicts(launcher)) {
    launcher.exit_status = kExitHostVerdict;
    RequestQuit(launcher);
    return;
  }
  if (!CheckFreeSpace(launcher)) {
    // Nobody can free space: pass after pass would show the same box for ever.
    if (launcher.nobody_at_screen || toolkit.InputHasEnded()) {
      launcher.exit_status = kExitDiskSpace;
      RequestQuit(launcher);
    }
    // With a person present no quit is requested, so the next pass runs every step again, this
    // check included.
    return;
  }

  OpenInstallationGuideOnce(launcher);
  toolkit.ShowForm(forms.frm1);
  toolkit.HideForm(forms.frm2);
  WaitForPerson(launcher);
}

ExitStatus MainProgram(Launcher& launcher) {
  InitSettings(launcher);
  // What runs that were killed or lost their power left behind; a run that ends removes its own.
  for (const std::string& folder : launcher.platform.files.RemoveStaleWorkFolders()) {
    launcher.trace.Line("Removed the work folder of an ended run:" + folder);
  }
  while (true) {
    MainProcedure(launcher);
    if (QuitRequested(launcher)) break;
    // Between passes nothing waits: a new pass starts at once.
    launcher.platform.toolkit.DoEvents();
  }
  Toolkit& toolkit = launcher.platform.toolkit;
  toolkit.CloseForm(launcher.forms.frm1);
  toolkit.CloseForm(launcher.forms.frm2);
  toolkit.CloseForm(launcher.forms.frm5);
  CloseAnswerPort(launcher);
  return launcher.exit_status;
}

}  // namespace olma
