#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/posix/reg_file_format.h"
#include "platform/registry.h"

namespace olma {

// HKEY_LOCAL_MACHINE kept in one registry text file (HKLM.reg in the machine folder).
// Every read reads the file; every write re-reads it under the lock file path + ".lock" and
// replaces it atomically, so launchers side by side never lose each other's values. A file
// that cannot be parsed is reported and left exactly as it is: reads find nothing, writes fail.
// One object serves one thread; threads and processes each use their own.
class RegistryStore : public Registry {
 public:
  using Reporter = std::function<void(const std::string&)>;
  static constexpr std::chrono::milliseconds kDefaultLockWait{10000};

  // report receives one line per problem (the launcher's trace); a problem that persists is
  // reported once until an operation succeeds again.
  RegistryStore(std::string path, Reporter report,
                std::chrono::milliseconds lock_wait = kDefaultLockWait);

  std::optional<std::string> ReadText(std::string_view key, std::string_view name) override;
  bool WriteText(std::string_view key, std::string_view name, std::string_view value) override;
  bool WriteNumber(std::string_view key, std::string_view name, std::uint32_t value) override;
  std::vector<std::string> ListSubkeys(std::string_view key) override;
  bool DeleteKey(std::string_view key) override;
  std::string LastFailure() const override { return last_failure_; }

 private:
  struct Loaded {
    RegDocument document;
    std::string content;
    bool exists = false;
  };

  std::optional<Loaded> Load();
  bool WriteValue(std::string_view key, const RegValue& value);
  // Runs change on the store read under the lock and writes the result; change returns false
  // when there is nothing to do.
  bool Change(const std::function<bool(RegDocument&)>& change);
  void Report(const std::string& line);
  // Reports a failed write or delete and keeps it for LastFailure.
  bool Fail(const std::string& line);

  std::string path_;
  Reporter report_;
  std::chrono::milliseconds lock_wait_;
  std::string last_report_;
  std::string last_failure_;
};

}  // namespace olma
