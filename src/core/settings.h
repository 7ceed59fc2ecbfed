#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace olma {

struct Launcher;

inline constexpr std::string_view kProductKey = "SOFTWARE\\Morvelia\\OLMA\\System";
inline constexpr std::uint16_t kDefaultPort = 1909;

// The launcher's settings: from the product's registry key, fixed start values and
// install.ini. They live for the whole run.
struct Settings {
  std::string prog_path;  // product folder, ends in a separator
  std::string ip;         // host address, or the name to search for
  std::uint16_t port = kDefaultPort;
  std::string language;  // "GE" or "EN"
  std::string akt_path;  // start folder, ends in a separator
  std::string descriptor_file_name;
  int check_os_version = 1;
  bool os_verdict = false;
  int answer_timeout_ms = 500;
  int trace_level = 10;
  int os_code = 0;
  std::string product_data_folder;  // ends in a separator
};

void InitSettings(Launcher& launcher);
void ReadInstallIni(Launcher& launcher);
// The Check_OS_Version that install.ini's lines give: the last character of the last line
// that holds the key, 1 when none does.
int CheckOsVersionOf(const std::vector<std::string>& lines);
// IP and Port again from the registry, as at start.
void ReadHostSettings(Launcher& launcher);

}  // namespace olma
