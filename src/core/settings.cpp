/*
 * Fills the launcher's Settings at start. Texts come from the product's registry key, with
 * fallbacks when a value is missing; the rest are fixed start values. A product data folder is
 * also created under the common application data folder. InitSettings must run before
 * ReadInstallIni, because ReadInstallIni builds install.ini's path from akt_path. ReadHostSettings
 * reads IP and Port again on its own.
 */
#include "core/settings.h"

#include <algorithm>

#include "core/launcher.h"
#include "core/text.h"
#include "ui/texts.h"

namespace olma {
namespace {

std::string ReadSetting(Launcher& launcher, std::string_view name, std::string_view fallback) {
  auto value = launcher.platform.registry.ReadText(kProductKey, name);
  // Only a missing value gives the fallback; a stored empty value stays empty.
  return value ? *value : std::string(fallback);
}

// Blanks removed, then the number; anything that is not a port number gives 0.
std::uint16_t PortFromText(Launcher& launcher, std::string_view text) {
  std::string digits(text);
  std::erase(digits, ' ');
  // Five digits at most keeps stol in range. " 80 80" gives 8080; "70000" passes this test but
  // fails the range test below and gives 0.
  const bool numeric =
      !digits.empty() && digits.size() <= 5 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Blank or non-numeric text gets -1 here, so it is traced and becomes 0.
  const long value = numeric ? std::stol(digits) : -1;
  if (value < 0 || value > 65535) {
    launcher.trace.Line("Port=" + std::string(text) + " is no port number, using 0");
    return 0;
  }
  return static_cast<std::uint16_t>(value);
}

void MakeProductDataFolder(Launcher& launcher) {
  std::string folder;
  if (auto common = launcher.platform.shell.CommonAppDataFolder()) {
    // Only the text before the first NUL is kept, and each level is created in turn before the
    // next is added.
    folder = std::string(CutAtNul(*common));
    launcher.platform.files.CreateFolder(folder);
    folder += kPathSeparator;
    folder += "Morvelia";
    launcher.platform.files.CreateFolder(folder);
    folder += kPathSeparator;
    folder += "OLMA";
    launcher.platform.files.CreateFolder(folder);
  }
  // Without a common folder the result is just the separator, so the field always ends in one.
  if (folder.empty() || folder.back() != kPathSeparator) folder += kPathSeparator;
  launcher.settings.product_data_folder = folder;
}

}  // namespace

void ReadHostSettings(Launcher& launcher) {
  launcher.settings.ip = ReadSetting(launcher, "IP", "");
  launcher.settings.port = PortFromText(launcher, ReadSetting(launcher, "Port", "1909"));
}

void InitSettings(Launcher& launcher) {
  Settings& settings = launcher.settings;
  launcher.ui.texts.fill(std::string());
  settings.os_verdict = false;
  settings.check_os_version = 1;

  settings.prog_path = NormaliseFolder(ReadSetting(launcher, "Prog_Path", ""), kPathSeparator);
  ReadHostSettings(launcher);
  SetIdleTransferState(launcher.net);
  settings.answer_timeout_ms = 500;
  settings.language = ReadSetting(launcher, "Sprache", "GE");

  settings.trace_level = 10;
  settings.os_code = 0;
  // install.ini is looked for in the current directory, which need not be the program's folder.
  settings.akt_path = NormaliseFolder(launcher.platform.files.CurrentDirectory(), kPathSeparator);

  settings.descriptor_file_name = "Data.dat";
  launcher.platform.toolkit.LoadForm(launcher.forms.frm1);
  launcher.platform.toolkit.LoadForm(launcher.forms.frm2);

  MakeProductDataFolder(launcher);
}

int CheckOsVersionOf(const std::vector<std::string>& lines) {
  int value = 1;
  for (const std::string& line : lines) {
    if (!Contains(line, "Check_OS_Version")) continue;
    // Only the line's last character counts.
    const char last = line.back();
    value = last >= '0' && last <= '9' ? last - '0' : 0;
  }
  return value;
}

void ReadInstallIni(Launcher& launcher) {
  Settings& settings = launcher.settings;
  launcher.trace.Line("AktPath=" + settings.akt_path + "Install.ini");
  const std::string path = settings.akt_path + "install.ini";
  if (!launcher.platform.files.FileExists(path)) {
    launcher.trace.Line("install ini nicht gefunden");
    settings.check_os_version = 1;
  } else {
    int value = 1;
    launcher.trace.Line("install ini gefunden");
    if (auto lines = launcher.platform.files.ReadTextLines(path)) {
      value = CheckOsVersionOf(*lines);
    } else {
      launcher.trace.Line("install ini not readable: " + path);
    }
    settings.check_os_version = value;
  }
  launcher.trace.Line("Check_OS_Version =" + NumberText(settings.check_os_version));
}

}  // namespace olma
