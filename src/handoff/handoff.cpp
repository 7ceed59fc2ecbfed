#include "handoff/handoff.h"

#include <cstdint>
#include <string_view>

#include "core/launcher.h"
#include "core/package_file.h"
#include "core/run_flag.h"
#include "core/text.h"
#include "handoff/command_line_parts.h"
#include "handoff/older_installations.h"
#include "handoff/package_list.h"
#include "handoff/read_me.h"
#include "handoff/run_program.h"

namespace olma {
namespace {

struct ConstantValue {
  std::string_view name;
  std::uint32_t value;
};

// Time-outs, send waits and polling for the product: the same on every installation,
// whatever was stored before.
constexpr ConstantValue kProductConstants[] = {
    {"Timeout_DSP_Audiom", 560},
    {"Timeout_DSP_SPR", 1600},
    {"Timeout_DSP_Std", 640000},
    {"Timeout_IP_Audiom", 350},
    {"Timeout_IP_SPR", 1000},
    {"Timeout_IP_Std", 400000},
    {"WS_Send_Wait_Aud", 0},
    {"WS_Send_Wait_Std", 0},
    {"Poll_Aud", 0},
    {"WS_Timeout_Status_Request", 500},
    {"WS_Send_Old_Version", 0},
};

constexpr int kHandoffFormHeightTwips = 4875;
constexpr char kSetupProgramName[] = "install.exe";

void LockMainForm(Launcher& launcher) {
  MainForm& frm1 = launcher.forms.frm1;
  Toolkit& toolkit = launcher.platform.toolkit;
  // The hand-off runs to its end: the close box does nothing until then.
  frm1.closable = false;
  frm1.cmd1.SetEnabled(false);
  toolkit.SetBusyCursor(true);
  frm1.cb1.SetEnabled(false);
  frm1.chk1.SetEnabled(false);
  // Kept by the form, never shown: the main form keeps the size it first had.
  frm1.height_twips = kHandoffFormHeightTwips;
  for (int round = 0; round < 3; ++round) toolkit.DoEvents();
}

// The product starts from its settings: one that cannot be written ends the hand-off before
// any further program runs. Says so and returns false then.
bool SettingWritten(Launcher& launcher, bool written, std::string_view name) {
  if (written) return true;
  const std::string reason = launcher.platform.registry.LastFailure();
  launcher.trace.Line("Setting " + std::string(name) + " not written: " + reason);
  Toolkit& toolkit = launcher.platform.toolkit;
  toolkit.SetBusyCursor(false);
  toolkit.MessageBox("The product's setting " + std::string(name) + " could not be written:\n" +
                         reason + "\nInstallation aborted.",
                     "Setup", MessageBoxButtons::kOk);
  return false;
}

bool WriteProductConstants(Launcher& launcher) {
  for (const ConstantValue& constant : kProductConstants) {
    const bool written =
        launcher.platform.registry.WriteNumber(kProductKey, constant.name, constant.value);
    if (!SettingWritten(launcher, written, constant.name)) return false;
  }
  return true;
}

void EndLauncher(Launcher& launcher, ExitStatus status) {
  launcher.exit_status = status;
  RequestQuit(launcher);
  launcher.platform.toolkit.CloseForm(launcher.forms.frm1);
}

}  // namespace

void cmd1_Click(Launcher& launcher) {
  Toolkit& toolkit = launcher.platform.toolkit;
  Files& files = launcher.platform.files;
  Registry& registry = launcher.platform.registry;
  LockMainForm(launcher);

  const auto made_folder = files.MakeWorkFolder();
  if (!made_folder) {
    // Nowhere to put the setup program: nothing is written or started.
    toolkit.SetBusyCursor(false);
    launcher.trace.Line("No work folder for " + std::string(kSetupProgramName));
    toolkit.MessageBox("Could not start: " + std::string(kSetupProgramName), "Setup",
                       MessageBoxButtons::kOk);
    EndLauncher(launcher, kExitSetupNotStarted);
    return;
  }
  const std::string work_folder = NormaliseFolder(*made_folder, kPathSeparator);

  const bool written = SettingWritten(
      launcher, registry.WriteText(kProductKey, "Sprache", launcher.settings.language), "Sprache");
  if (written) RunPackageList(launcher);
  if (!written || !WriteProductConstants(launcher)) {
    files.RemoveFolderIfEmpty(*made_folder);
    EndLauncher(launcher, kExitSettingsNotWritten);
    return;
  }

  const std::string target_path = work_folder + kSetupProgramName;
  const std::string akt_path = NormaliseFolder(launcher.settings.akt_path, kPathSeparator);
  launcher.trace.Line("Copy and start:" + target_path);
  UnpackSetupProgram(launcher, target_path, akt_path + launcher.settings.descriptor_file_name);
  toolkit.SetBusyCursor(false);

  std::string command_line =
      QuotedWhenBlank(target_path) + LanguageOption(launcher.settings.language);
  for (const std::string& argument : launcher.handoff.setup_arguments) {
    command_line += ' ' + WindowsQuotedArgument(argument);
  }
  // In the work folder beside it, where it may leave files of its own.
  launcher.handoff.setup_exit_code =
      RunProgram(launcher, command_line, work_folder, 1, launcher.forms.frm1);
  const bool started = launcher.handoff.setup_exit_code.has_value();
  files.RemoveFile(target_path);

  RemoveOlderInstallations(launcher);
  OpenReadMe(launcher, work_folder, akt_path);
  files.RemoveFolderIfEmpty(*made_folder);

  EndLauncher(launcher, started ? kExitHandoffDone : kExitSetupNotStarted);
}

}  // namespace olma
