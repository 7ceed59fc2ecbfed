#include "discovery_answers.h"

#include <algorithm>

namespace hostsim {
namespace {

struct FaultName {
  std::string_view name;
  DiscoveryFault fault;
};

// The array's bound must equal the number of entries. DiscoveryFaultFromName searches it from the
// top and returns the first exact match.
constexpr std::array<FaultName, 9> kFaultNames = {{
    {"none", DiscoveryFault::kNone},
    {"silent", DiscoveryFault::kSilent},
    {"late", DiscoveryFault::kLate},
    {"no-zero", DiscoveryFault::kNoZeroByte},
    {"other-cmd", DiscoveryFault::kOtherCmd},
    {"size5", DiscoveryFault::kSize5},
    {"truncated", DiscoveryFault::kTruncated},
    {"oversize", DiscoveryFault::kOversize},
    {"several", DiscoveryFault::kSeveral},
}};

// Low byte first: 92 becomes 5c 00.
void Append16(std::string& data, std::uint16_t value) {
  data += static_cast<char>(value & 0xFF);
  data += static_cast<char>(value >> 8);
}

// The size field is written as given and does not depend on what follows it. This lets the faults
// send a size that disagrees with the bytes behind it.
std::string Answer(const DiscoveryIdentity& identity, std::uint16_t cmd, std::uint16_t size,
                   bool with_port) {
  std::string data = identity.name;
  data += '\0';
  Append16(data, cmd);
  Append16(data, size);
  for (const std::uint8_t byte : identity.address) data += static_cast<char>(byte);
  if (with_port) Append16(data, identity.tcp_port);
  return data;
}

// A size of 4 leaves the port out and a size of 6 appends it, so a proper answer is the name
// length plus 9 or 11 bytes.
std::string ProperAnswer(const DiscoveryIdentity& identity) {
  return identity.address_only ? Answer(identity, kCmdHostAddress, 4, false)
                               : Answer(identity, kCmdHostAddress, 6, true);
}

}  // namespace

// The comparison is exact and case-sensitive, so "Late" or "late " gives nullopt.
std::optional<DiscoveryFault> DiscoveryFaultFromName(std::string_view name) {
  for (const FaultName& entry : kFaultNames) {
    if (entry.name == name) return entry.fault;
  }
  return std::nullopt;
}

std::optional<std::string> RequestedName(std::string_view datagram) {
  const std::size_t zero = datagram.find('\0');
  // A request needs the terminating zero and at least four bytes after it for the command and
  // size. Only the command is checked, and an empty name (zero at index 0) is accepted.
  if (zero == std::string_view::npos || datagram.size() < zero + 5) return std::nullopt;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(datagram[at]); };
  const int cmd = byte(zero + 1) | (byte(zero + 2) << 8);
  if (cmd != kCmdHostAddress) return std::nullopt;
  return std::string(datagram.substr(0, zero));
}

std::vector<std::string> DiscoveryAnswers(const DiscoveryIdentity& identity, DiscoveryFault fault,
                                          int several_count) {
  const std::string proper = ProperAnswer(identity);
  switch (fault) {
    case DiscoveryFault::kNone:
    // Same datagram as kNone; this function adds no delay.
    case DiscoveryFault::kLate:
      return {proper};
    case DiscoveryFault::kSilent:
      return {};
    case DiscoveryFault::kNoZeroByte: {
      std::string without = proper;
      std::erase(without, '\0');
      return {without};
    }
    case DiscoveryFault::kOtherCmd:
      return {Answer(identity, kCmdHostAddress + 1, identity.address_only ? 4 : 6,
                     !identity.address_only)};
    case DiscoveryFault::kSize5:
      // The size says 5, but the address and port are both appended even when address_only is set.
      return {Answer(identity, kCmdHostAddress, 5, true)};
    case DiscoveryFault::kTruncated:
      // Cuts the port, or the last two address bytes when there is no port. A proper answer is at
      // least 9 bytes long, so the subtraction cannot wrap.
      return {proper.substr(0, proper.size() - 2)};
    case DiscoveryFault::kOversize: {
      std::string padded = proper;
      // Pads with 0xEE bytes up to 1100; an answer already longer than that is left as it is.
      padded.resize(std::max(kOversizeLength, proper.size()), '\xEE');
      return {padded};
    }
    case DiscoveryFault::kSeveral: {
      std::vector<std::string> answers = {proper};
      // A several_count of 1 or less sends only the proper answer.
      for (int i = 1; i < several_count; ++i) {
        DiscoveryIdentity other = identity;
        other.tcp_port = static_cast<std::uint16_t>(identity.tcp_port + i);
        // Answers of size 4 carry no port, so the last address byte is raised by i instead to make
        // each answer name a different host. Both the port and the address byte wrap at their
        // type's limit.
        if (identity.address_only)
          other.address[3] = static_cast<std::uint8_t>(other.address[3] + i);
        answers.push_back(ProperAnswer(other));
      }
      return answers;
    }
  }
  // Reached only for a value outside the enumerators.
  return {};
}

}  // namespace hostsim
