#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim {

// How the host answers a discovery request, on purpose wrong for the faults.
enum class DiscoveryFault {
  kNone,        // one proper answer
  kSilent,      // no answer at all
  kLate,        // the proper answer, after the answer delay
  kNoZeroByte,  // the proper answer with its zero bytes left out
  kOtherCmd,    // Cmd 93
  kSize5,       // Size 5, with the address and port behind it all the same
  kTruncated,   // the proper answer without its last two bytes
  kOversize,    // the proper answer padded beyond 1024 bytes
  kSeveral,     // the proper answer, then more that name other ports
};

std::optional<DiscoveryFault> DiscoveryFaultFromName(std::string_view name);

// Who the host says it is.
struct DiscoveryIdentity {
  std::string name;
  std::array<std::uint8_t, 4> address{};
  std::uint16_t tcp_port = 0;
  bool address_only = false;  // Size 4: no port in the answer
};

inline constexpr std::uint16_t kCmdHostAddress = 92;
inline constexpr std::size_t kOversizeLength = 1100;

// The name a discovery request asks for; nothing for a datagram that is no request.
std::optional<std::string> RequestedName(std::string_view datagram);

// The datagrams that answer one request, in sending order.
std::vector<std::string> DiscoveryAnswers(const DiscoveryIdentity& identity, DiscoveryFault fault,
                                          int several_count);

}  // namespace hostsim
