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
constexpr char kReadMeBatchName[] = "st.bat";

void LockMainForm(Launcher& launcher) {
  MainForm& frm1 = launcher.forms.frm1;
  Toolkit& toolkit = launcher.platform.toolkit;
  frm1.cmd1.SetEnabled(false);
  toolkit.SetBusyCursor(true);
  frm1.cb1.SetEnabled(false);
  frm1.chk1.SetEnabled(false);
  // Kept by the form, never shown: the main form keeps the size it first had.
  frm1.height_twips = kHandoffFormHeightTwips;
  for (int round = 0; round < 3; ++round) toolkit.DoEvents();
}

void WriteProductConstants(Registry& registry) {
  for (const ConstantValue& constant : kProductConstants) {
    registry.WriteNumber(kProductKey, constant.name, constant.value);
  }
}

std::string ReadMeName(const Launcher& launcher) {
  return launcher.forms.frm1.cb1.list_index == 0 ? "Bitte_Lesen.pdf" : "Please_Read.pdf";
}

// The read-me opens through a one-line batch file, with the program the system associates
// with it.
void OpenReadMe(Launcher& launcher, const std::string& work_folder, const std::string& akt_path) {
  Files& files = launcher.platform.files;
  const std::string batch_path = work_folder + kReadMeBatchName;
  files.WriteTextLines(batch_path, {QuotedWhenBlank(akt_path + ReadMeName(launcher))});
  if (!files.FileExists(batch_path)) return;
  RunProgram(launcher, QuotedWhenBlank(batch_path), 0, launcher.forms.frm1);
  // Gone again, so that the work folder can go.
  files.RemoveFile(batch_path);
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

  registry.WriteText(kProductKey, "Sprache", launcher.settings.language);
  RunPackageList(launcher);
  WriteProductConstants(registry);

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
  launcher.handoff.setup_exit_code = RunProgram(launcher, command_line, 1, launcher.forms.frm1);
  const bool started = launcher.handoff.setup_exit_code.has_value();
  files.RemoveFile(target_path);

  RemoveOlderInstallations(launcher);
  OpenReadMe(launcher, work_folder, akt_path);
  files.RemoveFolderIfEmpty(*made_folder);

  EndLauncher(launcher, started ? kExitHandoffDone : kExitSetupNotStarted);
}

}  // namespace olma
