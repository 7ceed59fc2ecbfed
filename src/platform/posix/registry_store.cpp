/*
 * Implements Registry on one registry text file that is read afresh on every call. Reads go
 * through Load and the reg_hive functions without the lock. Writes and deletes go through Change,
 * which makes the folder, takes the lock file, reloads, applies the edit and replaces the file.
 * Problems pass through Report, which drops a line equal to the previous one; failed writes are
 * also kept in last_failure_. A successful operation clears last_report_, so a problem that comes
 * back afterwards is reported again.
 */
#include "platform/posix/registry_store.h"

#include <variant>

#include "platform/posix/file_lock.h"
#include "platform/posix/reg_hive.h"
#include "platform/posix/whole_file.h"

namespace olma {

RegistryStore::RegistryStore(std::string path, Reporter report, std::chrono::milliseconds lock_wait)
    : path_(std::move(path)), report_(std::move(report)), lock_wait_(lock_wait) {}

std::optional<std::string> RegistryStore::ReadText(std::string_view key, std::string_view name) {
  // A malformed path reads as missing and reports nothing.
  if (!IsKeyPath(key)) return std::nullopt;
  const auto loaded = Load();
  if (!loaded) return std::nullopt;
  // Cleared after a good load so that a later unreadable or unparsable file is reported anew.
  last_report_.clear();
  const RegValue* value = FindRegValue(loaded->document, key, name);
  if (!value) return std::nullopt;
  switch (value->kind) {
    case RegKind::kText:
      return value->text;
    case RegKind::kNumber:
      // A number reads as its decimal digits, e.g. 10 gives "10".
      return std::to_string(value->number);
    // Values of any other kind read as missing.
    case RegKind::kOther:
      break;
  }
  return std::nullopt;
}

bool RegistryStore::WriteText(std::string_view key, std::string_view name, std::string_view value) {
  return WriteValue(key, RegValue{std::string(name), RegKind::kText, std::string(value), 0});
}

bool RegistryStore::WriteNumber(std::string_view key, std::string_view name, std::uint32_t value) {
  return WriteValue(key, RegValue{std::string(name), RegKind::kNumber, {}, value});
}

std::vector<std::string> RegistryStore::ListSubkeys(std::string_view key) {
  if (!IsKeyPath(key)) return {};
  const auto loaded = Load();
  if (!loaded) return {};
  last_report_.clear();
  return ListRegSubkeys(loaded->document, key);
}

bool RegistryStore::DeleteKey(std::string_view key) {
  // The hive itself is refused here, before the folder or lock is touched.
  if (!IsKeyPath(key) || key.empty()) {
    return Fail("Registry key \"" + std::string(key) +
                "\" cannot be deleted: not a key below the hive");
  }
  // When no section matches, Change returns false without writing and without setting
  // last_failure_, so LastFailure keeps its earlier text.
  return Change([&](RegDocument& document) { return DeleteRegKey(document, key); });
}

std::optional<RegistryStore::Loaded> RegistryStore::Load() {
  WholeFile file = ReadWholeFile(path_);
  if (!file.error.empty()) {
    Report("Registry store " + path_ + " cannot be read: " + file.error);
    return std::nullopt;
  }
  // An empty file (made with touch, say) holds nothing to lose: it is an empty store.
  if (file.missing || file.content.empty()) return Loaded{NewRegDocument(), {}, !file.missing};
  auto parsed = ParseRegFile(file.content);
  if (const auto* error = std::get_if<RegParseError>(&parsed)) {
    Report("Registry store " + path_ + " line " + std::to_string(error->line) + ": " +
           error->reason + "; the store is not used and stays as it is");
    return std::nullopt;
  }
  // The original text is kept so Change can skip rewriting a file whose serialised form is
  // unchanged.
  return Loaded{std::move(std::get<RegDocument>(parsed)), std::move(file.content), true};
}

bool RegistryStore::WriteValue(std::string_view key, const RegValue& value) {
  const std::string where = std::string(key) + "\\" + value.name;
  if (!IsKeyPath(key)) {
    return Fail("Registry value " + where + " cannot be written: the key is not a key path");
  }
  // These checks run before the lock is taken, so a rejected value never touches the store.
  if (!IsStorableInLine(key) || !IsStorableInLine(value.name) || !IsStorableInLine(value.text)) {
    return Fail("Registry value " + where +
                " cannot be written: a line break or NUL in its key, name or text");
  }
  return Change([&](RegDocument& document) {
    SetRegValue(document, key, value);
    return true;
  });
}

bool RegistryStore::Change(const std::function<bool(RegDocument&)>& change) {
  std::string error;
  // The folder must exist before the lock file beside the store can be created.
  if (!CreateFolderWithParents(FolderOf(path_), error)) {
    return Fail("Registry store " + path_ + " cannot be written: " + error);
  }
  const std::string lock_path = path_ + ".lock";
  // lock stays in scope for the rest of Change, covering the reload, the edit and the replacement.
  const auto lock = FileLock::Take(lock_path, lock_wait_, error);
  if (!lock) {
    return Fail("Registry store lock " + lock_path + " cannot be taken: " + error);
  }
  auto loaded = Load();
  if (!loaded) {
    // Load has just reported why.
    last_failure_ = last_report_;
    return false;
  }
  if (!change(loaded->document)) return false;

  const std::string content = SerialiseRegFile(loaded->document);
  // Example: writing a value equal to the stored one serialises to the same text, so no write
  // happens.
  if ((!loaded->exists || content != loaded->content) && !ReplaceWholeFile(path_, content, error)) {
    return Fail("Registry store " + path_ + " cannot be written: " + error);
  }
  last_report_.clear();
  return true;
}

bool RegistryStore::Fail(const std::string& line) {
  Report(line);
  last_failure_ = line;
  return false;
}

void RegistryStore::Report(const std::string& line) {
  // Suppresses immediate repeats only: a different line in between lets the same problem be
  // reported again.
  if (line == last_report_) return;
  last_report_ = line;
  // report_ may be empty, in which case the line is only remembered.
  if (report_) report_(line);
}

}  // namespace olma
