/*
 * Finds the uninstall entries whose subkey names hold the version-5 prefix but not this revision's
 * text, then deletes each one's .ini and .exe uninstaller files and its registry key. The files
 * are found by cutting the extension off the trimmed uninstall string, and entries without a
 * usable string are skipped. All of this shows only in the trace.
 */
#include "handoff/older_installations.h"

#include <string>
#include <vector>

#include "core/launcher.h"
#include "core/text.h"
#include "ui/texts.h"

namespace olma {
namespace {

constexpr std::string_view kProductPrefix = "OLMA 5.";
// The uninstall string's extension, cut off to give the base of the uninstaller's files.
constexpr std::size_t kExtensionLength = 4;

struct FoundEntry {
  std::string subkey;
  std::string base_path;  // empty when the entry names no uninstaller
};

std::string KeyOf(std::string_view subkey) {
  return std::string(kUninstallKey) + "\\" + std::string(subkey);
}

std::string BasePath(std::string_view uninstall_string) {
  const std::string trimmed = TrimBlanks(uninstall_string);
  if (trimmed.size() <= kExtensionLength) return {};
  return trimmed.substr(0, trimmed.size() - kExtensionLength);
}

std::vector<FoundEntry> FindOlderEntries(Registry& registry) {
  std::vector<FoundEntry> found;
  for (const std::string& subkey : registry.ListSubkeys(kUninstallKey)) {
    if (!Contains(subkey, kProductPrefix) || Contains(subkey, kRevisionText)) continue;
    const auto uninstall = registry.ReadText(KeyOf(subkey), "UninstallString");
    // A missing UninstallString reads as empty, so it yields an empty base path.
    found.push_back({subkey, BasePath(uninstall.value_or(""))});
  }
  return found;
}

void RemoveFileIfPresent(Files& files, const std::string& path) {
  if (files.FileExists(path)) files.RemoveFile(path);
}

}  // namespace

void RemoveOlderInstallations(Launcher& launcher) {
  Registry& registry = launcher.platform.registry;
  Files& files = launcher.platform.files;
  launcher.trace.Line("Installed software:");

  // All matches are gathered before the first key is deleted.
  const std::vector<FoundEntry> found = FindOlderEntries(registry);
  for (std::size_t row = 0; row < found.size(); ++row) {
    const FoundEntry& entry = found[row];
    // An entry that names no uninstaller is left alone.
    if (entry.base_path.empty()) continue;
    // The row counts skipped entries too, so the traced numbers can have gaps.
    launcher.trace.Line(NumberText(static_cast<std::int64_t>(row)) + std::string(kTraceSeparator) +
                        entry.subkey + std::string(kTraceSeparator) + entry.base_path);
    RemoveFileIfPresent(files, entry.base_path + ".ini");
    RemoveFileIfPresent(files, entry.base_path + ".exe");
    registry.DeleteKey(KeyOf(entry.subkey));
  }
}

}  // namespace olma
