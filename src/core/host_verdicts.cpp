// The host search with its verdicts: the person decides whether to search again, go on
// or give up.
#include "core/host_verdicts.h"

#include "core/launcher.h"
#include "core/pass_steps.h"
#include "discovery/search_host.h"

namespace olma {
namespace {

constexpr int kSc12 = 1;
constexpr int kSc13 = 2;
constexpr int kW5100 = 3;

std::string NoHostText(const CheckState& checks) {
  return "Coud not find the IPC host.\nOLMA_IP=" + checks.ip_copy +
         " Port=" + std::to_string(checks.port_copy) +
         "\nYou can continue the installation.\nBut it's better to find out\n"
         "What's the problem is.\nTry Again?\n";
}

constexpr std::string_view kSc12Text =
    "This OLMA Version did not\nrun with the SC12 host\nprocessor.\n"
    "Please update to SC13 or W5100.\nTry Again?\n";
constexpr std::string_view kSc13Text =
    "This OLMA Version is not\ntested with the SC13 host\nprocessor.\nInstall Software?\n";

// The product folder's drive; the system drive when the folder names none (a first
// installation, whose current drive is the medium: full or read-only) or when its drive
// cannot be measured. With neither, the check is passed over: it must never keep the person
// in a loop.
void MeasureFreeSpace(Launcher& launcher) {
  Files& files = launcher.platform.files;
  const std::string& folder = launcher.settings.prog_path;
  std::optional<std::int64_t> bytes = files.FreeBytesAvailable(folder);
  if (!bytes) {
    launcher.trace.Line("free Space of " + folder +
                        " cannot be measured: measuring the system drive");
    bytes = files.FreeBytesOnSystemDrive();
    if (!bytes)
      launcher.trace.Line("free Space of the system drive cannot be measured: not checked");
  }
  launcher.checks.free_space = bytes;
}

bool AskYes(Launcher& launcher, std::string_view text, std::string_view caption) {
  return launcher.platform.toolkit.MessageBox(std::string(text), std::string(caption),
                                              MessageBoxButtons::kYesNo) == MessageBoxAnswer::kYes;
}

}  // namespace

bool RunHostVerdicts(Launcher& launcher, const HostSearch& search) {
  MeasureFreeSpace(launcher);
  Toolkit& toolkit = launcher.platform.toolkit;
  bool proceed = true;
  while (true) {
    search(launcher);
    const int type = launcher.search.ipc_type;
    if (type == kW5100) return true;
    if (launcher.forms.frm1.chk1.value == 1) toolkit.ShowTraceWindow(true);

    if (type == kSc13) return AskYes(launcher, kSc13Text, "Wrong IPC");
    if (type == kSc12) {
      proceed = false;
      if (!AskYes(launcher, kSc12Text, "Wrong IPC")) return proceed;
    } else if (!AskYes(launcher, NoHostText(launcher.checks), "No IPC found")) {
      // Only while no search of the run has named a host type: the proceed flag is still set.
      return proceed;
    }

    // Search again, with the host settings as they are now.
    ReadHostSettings(launcher);
    launcher.checks.ip_copy = launcher.settings.ip;
    launcher.checks.port_copy = launcher.settings.port;
    for (int round = 0; round < 4; ++round) toolkit.DoEvents();
  }
}

bool RunHostVerdicts(Launcher& launcher) {
  return RunHostVerdicts(launcher, SearchHost);
}

}  // namespace olma
