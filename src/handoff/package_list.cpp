/*
 * Reads FullInst.dat from the program folder into pairs of program and language flag, then runs
 * each listed program in turn and waits for each one to end. ReadPackageRecords does the parsing,
 * and ShowPackageMode prepares the progress form. That form names the running program and is
 * closed once the list is done.
 */
#include "handoff/package_list.h"

#include "core/launcher.h"
#include "core/text.h"
#include "handoff/command_line_parts.h"
#include "handoff/run_program.h"

namespace olma {
namespace {

constexpr char kPackageListName[] = "FullInst.dat";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string TrimmedItem(std::string_view item) {
  const auto first = item.find_first_not_of(" \t");
  // An item of only blanks trims to empty, so a line of blanks holds no item.
  if (first == std::string_view::npos) return {};
  const auto last = item.find_last_not_of(" \t");
  return std::string(item.substr(first, last - first + 1));
}

std::vector<std::string> Items(const std::vector<std::string>& lines) {
  std::vector<std::string> items;
  for (const std::string& line : lines) {
    // Only lines with something besides blanks and tabs are split. Empty items between commas
    // still count, so "a,,b" gives a, an empty item and b.
    if (TrimmedItem(line).empty()) continue;
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = line.find(',', start);
      // On the last piece, comma is npos, so the length wraps and substr takes the rest of the
      // line.
      items.push_back(TrimmedItem(std::string_view(line).substr(start, comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return items;
}

void ShowPackageMode(Launcher& launcher) {
  ProgressForm& frm5 = launcher.forms.frm5;
  Toolkit& toolkit = launcher.platform.toolkit;
  frm5.RestoreDesign();
  toolkit.LoadForm(frm5);
  frm5.lbl5.SetCaption("Install Package:");
  frm5.lbl8.caption.clear();
  frm5.lbl6.caption.clear();
  // Package runs show no progress.
  frm5.pro1.SetValue(0);
  toolkit.ShowForm(frm5);
}

}  // namespace

std::vector<PackageRecord> ReadPackageRecords(std::vector<std::string> lines) {
  // Editors on Windows may start the file with a byte order mark.
  if (!lines.empty() && lines.front().starts_with(kByteOrderMark)) {
    lines.front().erase(0, kByteOrderMark.size());
  }
  const std::vector<std::string> items = Items(lines);
  std::vector<PackageRecord> records;
  for (std::size_t i = 0; i < items.size(); i += 2) {
    // Pairs are taken by position: the items a, 1, b give the records (a, "1") and (b, "").
    records.push_back({items[i], i + 1 < items.size() ? items[i + 1] : std::string()});
  }
  return records;
}

void RunPackageList(Launcher& launcher) {
  Files& files = launcher.platform.files;
  const std::string program_folder = NormaliseFolder(files.ProgramFolder(), kPathSeparator);
  const std::string list_path = program_folder + kPackageListName;
  launcher.trace.Line("Package list: " + list_path);
  if (!files.FileExists(list_path)) return;

  ShowPackageMode(launcher);
  ProgressForm& frm5 = launcher.forms.frm5;
  const auto lines = files.ReadTextLines(list_path);
  // An unreadable list is traced and treated as empty; the form still opens and closes.
  if (!lines) launcher.trace.Line("Package list not readable: " + list_path);
  for (const PackageRecord& record :
       ReadPackageRecords(lines ? *lines : std::vector<std::string>())) {
    launcher.trace.Line("Package: " + record.program + ", " + record.language_flag);
    frm5.lbl8.SetCaption(record.program);
    const std::string program_path = program_folder + record.program;
    // A listed program that is not present is skipped, although the form has already shown its
    // name.
    if (!files.FileExists(program_path)) continue;
    std::string command_line = QuotedWhenBlank(program_path);
    if (record.language_flag == "1") command_line += LanguageOption(launcher.settings.language);
    // In the launcher's folder, where the package list says its programs lie.
    RunProgram(launcher, command_line, program_folder, 0, launcher.forms.frm1);
  }
  launcher.platform.toolkit.CloseForm(frm5);
}

}  // namespace olma
