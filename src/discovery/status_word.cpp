#include "discovery/status_word.h"

#include <array>
#include <string_view>

namespace olma {
namespace {

struct HostType {
  int ipc_type;
  std::string_view type_line;
};

// By type number; higher numbers name no type.
constexpr std::array<HostType, 3> kHostTypes = {{
    {1, "IPCType=SC12 (10MB Speed) "},
    {2, "IPCType=SC13 (100MB Speed) "},
    {3, "IPCType=W5100 (100MB Speed) "},
}};

}  // namespace

StatusReading ReadStatusWord(std::uint32_t status) {
  StatusReading reading;
  reading.type_number = static_cast<int>((status >> 9) & 0x7);
  if (reading.type_number < static_cast<int>(kHostTypes.size())) {
    const HostType& type = kHostTypes[reading.type_number];
    reading.ipc_type = type.ipc_type;
    reading.type_line = type.type_line;
  }
  // Any word but 0 means the fast uplink, whatever the type number.
  reading.uplink_line = status != 0 ? "UplinkSpeed: 100 MB" : "UplinkSpeed: 10 MB";
  return reading;
}

}  // namespace olma
