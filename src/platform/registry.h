#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace olma {

// HKEY_LOCAL_MACHINE as the launcher uses it. Keys are paths below the hive with
// backslashes ("SOFTWARE\\Morvelia\\OLMA\\System"); key and value names are matched
// without regard to letter case, as Windows does.
class Registry {
 public:
  virtual ~Registry() = default;

  // The value as text (a number value reads as its decimal digits); nullopt when the key
  // or the value is missing or the store cannot be read.
  virtual std::optional<std::string> ReadText(std::string_view key, std::string_view name) = 0;

  // Write a text or a 32-bit number value, creating the key when needed. False when the
  // store cannot be written.
  virtual bool WriteText(std::string_view key, std::string_view name, std::string_view value) = 0;
  virtual bool WriteNumber(std::string_view key, std::string_view name, std::uint32_t value) = 0;

  // The names of the key's direct subkeys, in store order; empty when the key is missing.
  // A subkey's value is read with ReadText(key + "\\" + subkey, name).
  virtual std::vector<std::string> ListSubkeys(std::string_view key) = 0;

  // Delete the key with all its subkeys and values. False when the key is missing or the
  // store cannot be written.
  virtual bool DeleteKey(std::string_view key) = 0;

  // Why the last write or delete that failed did so, in one line for a person ("" while
  // none has failed).
  virtual std::string LastFailure() const = 0;

  // The other view of the hive where the system keeps one apart (64-bit Windows keeps the
  // keys of 32-bit programs separately); nullptr where there is only one. A search that
  // must find entries of either kind of program searches both and changes an entry in the
  // view where it found it.
  virtual Registry* OtherView() { return nullptr; }
};

}  // namespace olma
