// What the operating system tells about itself, the default language it implies, and
// whether the product can be installed on it.
#include "core/launcher.h"
#include "core/os_language.h"
#include "core/os_verdict.h"
#include "core/pass_steps.h"
#include "core/text.h"
#include "ui/form_handlers.h"

namespace olma {
namespace {

// WMI moniker for the local computer's root\cimv2 namespace with impersonation; QuerySystemInfo
// connects with it before the first query.
constexpr std::string_view kMoniker =
    "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2";

// What the operating system object tells the verdict.
struct OsFacts {
  std::string caption;
  std::string architecture;
};

// True when the value, cut at its first NUL and trimmed of spaces, still has a character; "
// \0abc" gives false, so text after a NUL never counts.
bool HasText(std::string_view value) {
  return !TrimBlanks(CutAtNul(value)).empty();
}

// Traces one operating system object's properties and fills facts. Caption and architecture are
// taken only when they have text, so an empty value leaves what an earlier object gave.
void DescribeOperatingSystem(Launcher& launcher, const SystemObject& os, OsFacts& facts) {
  Trace& trace = launcher.trace;
  auto line = [&](std::string_view label, std::string_view property) {
    trace.Line(std::string(label) + os.Text(property));
  };
  if (std::string caption = os.Text("Caption"); HasText(caption)) facts.caption = caption;
  line("Computer Name: ", "CSName");
  trace.Line("Operating System");
  line("  Caption: ", "Caption");
  line("  Version: ", "Version");
  line("  BuildNumber: ", "BuildNumber");
  line("  BuildType: ", "BuildType");
  line("  OSProductSuite: ", "OSProductSuite");
  line("  OSArchitecture: ", "OSArchitecture");
  line("  OSType: ", "OSType");
  trace.Line("  ServicePackMajorVersion: " + os.Text("ServicePackMajorVersion") + "." +
             os.Text("ServicePackMinorVersion"));
  line("  Registered User = ", "RegisteredUser");
  line("  OSType = ", "OSType");
  line("  OSProductSuite = ", "OSProductSuite");
  line("  OSLanguage = ", "OSLanguage");

  // The code changes only once the identifier is read: a failure leaves it matching cb1.
  const std::int64_t os_language = os.Number("OSLanguage");
  launcher.settings.language = LanguageCodeForOs(os_language);
  if (std::string architecture = os.Text("OSArchitecture"); HasText(architecture)) {
    facts.architecture = architecture;
  }
}

// A language stored by an earlier installation wins over the operating system's.
void ApplyLanguage(Launcher& launcher) {
  // A missing or empty stored value keeps the code LanguageCodeForOs set; any other stored text
  // replaces it unchecked.
  std::string& language = launcher.settings.language;
  const std::string stored =
      launcher.platform.registry.ReadText(kProductKey, "Sprache").value_or("");
  if (!stored.empty()) language = stored;
  ComboBox& cb1 = launcher.forms.frm1.cb1;
  // Only GE and EN move the list; any other code leaves cb1 at the index it had, while the trace
  // and the click handler still see that code.
  if (language == "GE") {
    cb1.SetListIndex(0);
  } else if (language == "EN") {
    cb1.SetListIndex(1);
  }
  launcher.trace.Line("  Selected language = " + language);
  // Runs cb1's click handler directly, as a user's choice would, with the index just set.
  cb1_Click(launcher);
}

// Only traces: each computer system object and each processor adds its lines, and nothing is
// stored in settings.
void DescribeHardware(Launcher& launcher, SystemQuery& wmi) {
  Trace& trace = launcher.trace;
  trace.Line("Processors");
  for (const auto& computer : wmi.ExecQuery("Select * from Win32_ComputerSystem")) {
    trace.Line("  NumberOfProcessors: " + computer->Text("NumberOfProcessors"));
    trace.Line("  NumberOfLogicalProcessors: " + computer->Text("NumberOfLogicalProcessors"));
    trace.Line("  PCSystemType: " + computer->Text("PCSystemType"));
  }
  for (const auto& processor : wmi.ExecQuery("Select * from Win32_Processor")) {
    auto line = [&](std::string_view label, std::string_view property) {
      trace.Line(std::string(label) + processor->Text(property));
    };
    line("  Manufacturer: ", "Manufacturer");
    line("  Name: ", "Name");
    line("  Description: ", "Description");
    line("  ProcessorID: ", "ProcessorID");
    line("  Architecture: ", "Architecture");
    line("  AddressWidth: ", "AddressWidth");
    line("  NumberOfCores: ", "NumberOfCores");
    line("  DataWidth: ", "DataWidth");
    line("  Family: ", "Family");
    // The label says MaximumClockSpeed while the property read is MaxClockSpeed.
    line("  MaximumClockSpeed: ", "MaxClockSpeed");
  }
}

void RecordVerdict(Launcher& launcher, const OsFacts& facts) {
  Trace& trace = launcher.trace;
  trace.Line("Check for :" + facts.caption + std::string(kTraceSeparator) +
             std::string(kTraceSeparator) + "Tx_OSArch$:" + facts.architecture);
  const OsVerdict verdict = JudgeOperatingSystem(facts.caption, facts.architecture);
  // Only a Windows verdict stores its code, in the settings and as Win_Version in the registry;
  // otherwise os_code stays at the 0 that QuerySystemInfo set.
  if (verdict.windows) {
    launcher.settings.os_code = verdict.code;
    launcher.platform.registry.WriteNumber(kProductKey, "Win_Version",
                                           static_cast<std::uint32_t>(verdict.code));
  }
  if (verdict.acceptable) {
    trace.Line("Installation can start");
    launcher.settings.os_verdict = true;
  } else {
    // An unacceptable system also opens the trace window.
    trace.Line("Not the right OS system!");
    launcher.settings.os_verdict = false;
    launcher.platform.toolkit.ShowTraceWindow(true);
  }
}

}  // namespace

void QuerySystemInfo(Launcher& launcher) {
  OsFacts facts;
  // Reset first, so a run whose verdict is not Windows leaves 0 rather than an earlier code.
  launcher.settings.os_code = 0;
  // Any failure of the service ends the questions at once; the verdict then judges what
  // was gathered until then.
  try {
    SystemQuery& wmi = launcher.platform.system_query;
    wmi.Connect(kMoniker);
    // With several objects, a later one's non-empty caption or architecture replaces the earlier
    // one's.
    for (const auto& os : wmi.ExecQuery("Select * from Win32_OperatingSystem")) {
      DescribeOperatingSystem(launcher, *os, facts);
    }
    ApplyLanguage(launcher);
    DescribeHardware(launcher, wmi);
  } catch (const SystemQueryError& error) {
    launcher.trace.Line("Object could not initialized");
    launcher.trace.Line("  " + std::string(error.what()));
  }
  // Runs after a failure too; facts then hold only what came before it, empty strings when the
  // operating system query never returned an object.
  RecordVerdict(launcher, facts);
}

}  // namespace olma
