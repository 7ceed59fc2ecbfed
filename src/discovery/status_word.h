#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace olma {

// What the host's status word says for the report.
struct StatusReading {
  int type_number = 0;          // bits 9 to 11
  std::optional<int> ipc_type;  // 1 SC12, 2 SC13, 3 W5100; none for type numbers 3 to 7
  std::string type_line;        // empty when the type number names no type
  std::string uplink_line;
};

StatusReading ReadStatusWord(std::uint32_t status);

}  // namespace olma
