// The input is an install.ini and a FullInst.dat, cut apart where the fuzzer chooses. The
// launcher reads both from the medium as files and ends with a setting and a list that
// follow from their lines.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "discovery/scripted_net_launcher.h"
#include "fuzz_check.h"
#include "handoff/package_list.h"

namespace olma {
namespace {

using fuzz::Require;

// Lines as a text file holds them: LF or CRLF ends, the last line ended or not.
std::vector<std::string> Lines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The last line that names the key decides, by its last character: a digit is the value,
// anything else 0. Without such a line the check stays on.
int ExpectedCheckOsVersion(const std::string& content) {
  int value = 1;
  for (const std::string& line : Lines(content)) {
    if (line.find("Check_OS_Version") == std::string::npos) continue;
    value = line.back() >= '0' && line.back() <= '9' ? line.back() - '0' : 0;
  }
  return value;
}

bool IsTrimmedItem(const std::string& item) {
  return item.find_first_of(",\n") == std::string::npos &&
         (item.empty() || (item.front() != ' ' && item.front() != '\t' && item.back() != ' ' &&
                           item.back() != '\t'));
}

void Check(FuzzedDataProvider& input) {
  const std::string ini = input.ConsumeRandomLengthString(4096);
  const std::string list = input.ConsumeRemainingBytesAsString();

  testing::ScriptedSockets sockets;
  testing::FakeSystemQuery system_query;
  testing::ManualClockLauncher<> t(sockets, system_query);
  testing::TempFolder medium;
  std::ofstream(medium / "install.ini", std::ios::binary) << ini;
  std::ofstream(medium / "FullInst.dat", std::ios::binary) << list;

  t.launcher.settings.akt_path = medium.path() + "/";
  ReadInstallIni(t.launcher);
  Require(t.launcher.settings.check_os_version == ExpectedCheckOsVersion(ini),
          "Check_OS_Version follows the last line that names it");

  const auto lines = t.files.ReadTextLines(medium / "FullInst.dat");
  Require(lines.has_value(), "a package list on the medium can be read");
  // Items between commas and line ends, two to a record; lines without one hold none.
  std::size_t items = 0;
  const std::string_view mark = "\xEF\xBB\xBF";
  for (const std::string& line : Lines(list.starts_with(mark) ? list.substr(mark.size()) : list)) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    items += 1 + static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
  }
  const auto records = ReadPackageRecords(*lines);
  Require(records.size() == (items + 1) / 2, "the items are taken two at a time");
  for (const PackageRecord& record : records) {
    Require(IsTrimmedItem(record.program) && IsTrimmedItem(record.language_flag),
            "each item is one trimmed item between commas and line ends");
  }
  // A byte order mark at the file's start changes nothing (one further on, a second one
  // too, is text).
  if (list.starts_with(mark) && !list.substr(mark.size()).starts_with(mark)) {
    std::ofstream(medium / "FullInst.dat", std::ios::binary | std::ios::trunc)
        << list.substr(mark.size());
    const auto unmarked = t.files.ReadTextLines(medium / "FullInst.dat");
    Require(unmarked.has_value(), "a package list on the medium can be read");
    const auto unmarked_records = ReadPackageRecords(*unmarked);
    Require(unmarked_records.size() == records.size(),
            "a byte order mark adds no item and takes none");
    for (std::size_t i = 0; i < records.size(); ++i) {
      Require(records[i].program == unmarked_records[i].program &&
                  records[i].language_flag == unmarked_records[i].language_flag,
              "a byte order mark is not part of the first name");
    }
  }
}

}  // namespace
}  // namespace olma

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  olma::Check(input);
  return 0;
}
