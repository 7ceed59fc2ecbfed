/*
 * Builds the discovery request and reads a host's answer, both laid out as a name, a zero byte,
 * then little-endian 16-bit Cmd and Size; an answer's payload is a 4-byte address, for Size 6
 * followed by a 2-byte port.
 */
#include "discovery/discovery_packet.h"

#include <array>

#include "core/launcher.h"
#include "core/text.h"
#include "discovery/dotted_address.h"

namespace olma {
namespace {

constexpr std::size_t kHeaderLength = 4;  // Cmd and Size
constexpr std::size_t kAddressLength = 4;
constexpr std::size_t kPortLength = 2;

std::uint8_t ByteAt(std::string_view data, std::size_t at) {
  return static_cast<std::uint8_t>(data[at]);
}

std::uint16_t LittleEndian16(std::string_view data, std::size_t at) {
  // Low byte first: the bytes 0x5C 0x00 give 92.
  return static_cast<std::uint16_t>(ByteAt(data, at) | (ByteAt(data, at + 1) << 8));
}

}  // namespace

std::string BuildDiscoveryRequest(std::string_view name) {
  std::string request(name);
  request += '\0';
  request += static_cast<char>(kCmdHostAddress & 0xFF);
  request += static_cast<char>(kCmdHostAddress >> 8);
  request += '\0';  // Size 0: no payload
  request += '\0';
  return request;
}

IPC_Address ParseHostAnswer(Launcher& launcher, std::string_view answer, std::size_t p) {
  IPC_Address result;
  const bool detailed = launcher.settings.trace_level > 5;
  // A p past the end gives 0 bytes, never a wrapped count.
  const std::size_t available = p <= answer.size() ? answer.size() - p : 0;
  if (available < kHeaderLength) {
    launcher.trace.Line("Answer too short:" + NumberText(static_cast<std::int64_t>(available)) +
                        " bytes behind the name");
    return result;
  }

  // Read as signed 16-bit, so a Cmd of 0xFFFF traces as -1 and never equals 92.
  const auto cmd = static_cast<std::int16_t>(LittleEndian16(answer, p));
  const auto size = static_cast<std::int16_t>(LittleEndian16(answer, p + 2));
  const std::string header = "Cmd:" + NumberText(cmd) + "  Size:" + NumberText(size);
  if (detailed) launcher.trace.Line(header);
  // Any other command or size gives Valid -1 without a trace line.
  if (cmd != kCmdHostAddress || (size != 4 && size != 6)) return result;

  // 8 bytes for Size 4, 10 for Size 6.
  const std::size_t needed = kHeaderLength + kAddressLength + (size == 6 ? kPortLength : 0);
  if (available < needed) {
    launcher.trace.Line("Answer too short:" + NumberText(static_cast<std::int64_t>(available)) +
                        " bytes behind the name, Size" + NumberText(size));
    return result;
  }

  const std::size_t address_at = p + kHeaderLength;
  const std::array<std::uint8_t, 4> address = {
      ByteAt(answer, address_at), ByteAt(answer, address_at + 1), ByteAt(answer, address_at + 2),
      ByteAt(answer, address_at + 3)};
  result.IP = DottedAddress(address);
  result.Valid = 1;
  if (detailed) {
    launcher.trace.Line(header + "  IP:" + NumberText(address[0]) + NumberText(address[1]) +
                        NumberText(address[2]) + NumberText(address[3]));
  }
  if (size == 6) {
    // Valid 2 marks that the port was read as well, low byte first.
    result.Port = LittleEndian16(answer, address_at + kAddressLength);
    result.Valid = 2;
  }
  return result;
}

}  // namespace olma
