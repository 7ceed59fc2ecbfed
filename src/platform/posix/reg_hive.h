#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/reg_file_format.h"

namespace olma {

// HKEY_LOCAL_MACHINE as seen in a registry text file. Keys are paths below the hive
// ("SOFTWARE\\Morvelia"); keys and value names match without regard to ASCII letter case.
// A key may appear in several sections; as on import, a later value wins over an earlier one.

inline constexpr std::string_view kLocalMachineHive = "HKEY_LOCAL_MACHINE";

// Parts separated by single backslashes, none of them empty; the empty path is the hive.
bool IsKeyPath(std::string_view key);

// nullptr when the key or the value is missing.
const RegValue* FindRegValue(const RegDocument& document, std::string_view key,
                             std::string_view name);

// A stored value is overwritten in place and keeps the spelling of its name; a new value
// goes after the key's last value; a new key gets a section at the end, spelled as the keys
// above it are stored.
void SetRegValue(RegDocument& document, std::string_view key, const RegValue& value);

std::vector<std::string> ListRegSubkeys(const RegDocument& document, std::string_view key);

// Removes the key's sections and those of all its subkeys; false when there are none. The
// hive itself is never removed.
bool DeleteRegKey(RegDocument& document, std::string_view key);

}  // namespace olma
