/*
 * Reads and edits the HKEY_LOCAL_MACHINE sections of a parsed registry text document. Every lookup
 * walks all sections whose hive is the local machine hive and that are not removals, and compares
 * key paths and value names with ASCII case folding. When a key appears in several sections, the
 * last matching value is the one found or overwritten. SetRegValue rewrites a stored entry,
 * inserts after the key's last value, or appends a new section with a blank line before it. Subkey
 * listing and deletion work on the part of each section's path below the key.
 */
#include "platform/posix/reg_hive.h"

#include <algorithm>

namespace olma {
namespace {

char AsciiLower(char c) {
  // Only ASCII letters fold; every other byte, including those of multibyte UTF-8 text, is
  // compared as it is.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // ranges::equal checks the lengths too, so strings of different size never match.
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::vector<std::string_view> SplitKeyPath(std::string_view key) {
  std::vector<std::string_view> parts;
  // An empty key has no parts, so the hive has depth zero. A doubled backslash gives an empty part
  // between them, and a trailing one gives an empty last part; IsKeyPath rejects both.
  if (key.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    const auto end = key.find('\\', start);
    // When end is npos, end - start is huge, but substr clamps it, so the last part runs to the
    // end of the key.
    parts.push_back(key.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool InLocalMachine(const RegSection& section) {
  // Sections flagged as removal are never matched by any lookup here.
  return !section.removal && EqualsIgnoringCase(section.hive, kLocalMachineHive);
}

bool IsSectionOf(const RegSection& section, std::string_view key) {
  return InLocalMachine(section) && EqualsIgnoringCase(section.path, key);
}

// The part of the section's path below the key: empty when the section is not below it.
std::string_view PathBelow(const RegSection& section, std::string_view key) {
  if (!InLocalMachine(section)) return {};
  const std::string_view path = section.path;
  if (key.empty()) return path;
  // Example: key "SOFTWARE" (8 characters) needs a path longer than 9 with a backslash at index 8.
  // So "SOFTWAREX", "SOFTWARE" itself and "SOFTWARE" with a lone trailing backslash all give
  // empty. The size test also keeps the index inside the path.
  if (path.size() <= key.size() + 1 || path[key.size()] != '\\') return {};
  if (!EqualsIgnoringCase(path.substr(0, key.size()), key)) return {};
  return path.substr(key.size() + 1);
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Gives the document's last physical line so SetRegValue can tell whether a separator is needed.
// An empty document gives an empty view, which IsBlankLine counts as blank, so no separator goes
// before the first section.
std::string_view LastLine(const RegDocument& document) {
  if (document.sections.empty()) {
    return document.preamble.empty() ? std::string_view() : document.preamble.back();
  }
  const RegSection& last = document.sections.back();
  for (auto entry = last.entries.rbegin(); entry != last.entries.rend(); ++entry) {
    if (!entry->lines.empty()) return entry->lines.back();
  }
  return last.header_line;
}

// The key as the store spells the keys above and at it; parts not yet stored as the caller
// spells them.
std::string StoredSpelling(const RegDocument& document, std::string_view key) {
  // At each depth the first local-machine section sharing the first depth+1 parts lends its
  // spelling of that part. Example: a stored "Software\Morvelia" with key "SOFTWARE\MORVELIA\New"
  // gives "Software\Morvelia\New".
  const auto wanted = SplitKeyPath(key);
  std::vector<std::string_view> spelled(wanted.begin(), wanted.end());
  for (std::size_t depth = 0; depth < wanted.size(); ++depth) {
    for (const auto& section : document.sections) {
      if (!InLocalMachine(section)) continue;
      const auto parts = SplitKeyPath(section.path);
      // A section shallower than this depth cannot supply the part.
      if (parts.size() <= depth) continue;
      // The earlier parts are compared in the caller's spelling, so the whole prefix matches
      // without regard to case.
      const bool same_prefix =
          std::equal(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(depth) + 1,
                     parts.begin(), EqualsIgnoringCase);
      if (same_prefix) {
        spelled[depth] = parts[depth];
        break;
      }
    }
  }
  std::string path;
  for (const auto part : spelled) {
    if (!path.empty()) path += '\\';
    path += part;
  }
  return path;
}

RegEntry ValueEntry(const RegValue& value) {
  return RegEntry{{RegValueLine(value)}, true, value};
}

RegEntry BlankEntry() {
  return RegEntry{{""}, false, {}};
}

}  // namespace

bool IsKeyPath(std::string_view key) {
  const auto parts = SplitKeyPath(key);
  // The empty key has no parts, so none_of holds and the hive counts as a key path.
  return std::ranges::none_of(parts, [](std::string_view part) { return part.empty(); });
}

const RegValue* FindRegValue(const RegDocument& document, std::string_view key,
                             std::string_view name) {
  // found is overwritten on each match, so the last matching value across all sections is the one
  // returned.
  const RegValue* found = nullptr;
  for (const auto& section : document.sections) {
    if (!IsSectionOf(section, key)) continue;
    for (const auto& entry : section.entries) {
      if (entry.is_value && EqualsIgnoringCase(entry.value.name, name)) found = &entry.value;
    }
  }
  return found;
}

void SetRegValue(RegDocument& document, std::string_view key, const RegValue& value) {
  RegSection* last_section = nullptr;
  RegEntry* stored = nullptr;
  for (auto& section : document.sections) {
    if (!IsSectionOf(section, key)) continue;
    last_section = &section;
    for (auto& entry : section.entries) {
      // As in FindRegValue, the last match wins, so the value that import would apply is the one
      // replaced.
      if (entry.is_value && EqualsIgnoringCase(entry.value.name, value.name)) stored = &entry;
    }
  }

  if (stored) {
    RegValue renewed = value;
    // Keeps the stored name's spelling: writing "version" over a stored "Version" leaves
    // "Version".
    renewed.name = stored->value.name;
    *stored = ValueEntry(renewed);
    return;
  }
  if (last_section) {
    auto& entries = last_section->entries;
    const auto last_value = std::find_if(entries.rbegin(), entries.rend(),
                                         [](const RegEntry& e) { return e.is_value; });
    // base() of the reverse iterator points just after the last value, so the new line goes before
    // trailing blank lines. With no value at all, rend().base() is begin(), so it goes first.
    entries.insert(last_value.base(), ValueEntry(value));
    return;
  }

  RegSection section;
  section.hive = std::string(kLocalMachineHive);
  section.path = StoredSpelling(document, key);
  section.header_line = RegSectionHeaderLine(section.hive, section.path);
  // The trailing blank entry separates this section from whatever is appended after it.
  section.entries = {ValueEntry(value), BlankEntry()};
  // Sections are kept apart by a blank line, the usual layout of these files.
  if (!IsBlankLine(LastLine(document))) {
    // With no sections yet, the separator goes into the preamble; otherwise it becomes an entry of
    // the last section.
    if (document.sections.empty()) {
      document.preamble.emplace_back();
    } else {
      document.sections.back().entries.push_back(BlankEntry());
    }
  }
  document.sections.push_back(std::move(section));
}

std::vector<std::string> ListRegSubkeys(const RegDocument& document, std::string_view key) {
  std::vector<std::string> names;
  for (const auto& section : document.sections) {
    const std::string_view below = PathBelow(section, key);
    // The key's own sections and sections outside the key give an empty result and are skipped.
    if (below.empty()) continue;
    // Only the first part below the key is a direct subkey: a path "A\B\C" below "A" lists "B".
    // Duplicates are dropped case-insensitively, keeping the first spelling and store order.
    const std::string_view name = below.substr(0, below.find('\\'));
    const bool listed = std::ranges::any_of(
        names, [&](const std::string& known) { return EqualsIgnoringCase(known, name); });
    if (!listed) names.emplace_back(name);
  }
  return names;
}

bool DeleteRegKey(RegDocument& document, std::string_view key) {
  // An empty key would make PathBelow match every section, so the hive is refused.
  if (key.empty()) return false;
  const auto removed = std::erase_if(document.sections, [&](const RegSection& section) {
    // Removes both the key's own sections and those of every deeper key.
    return IsSectionOf(section, key) || !PathBelow(section, key).empty();
  });
  return removed > 0;
}

}  // namespace olma
