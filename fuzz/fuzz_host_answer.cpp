// The input is the datagram a host answers the discovery with (0 to 1100 bytes). The
// search takes it through the broadcast exchange and reads it: an address only from an
// answer that carries one, and no trace line that the host's bytes can break.
#include <algorithm>
#include <string>

#include "discovery/broadcast_query.h"
#include "discovery/dotted_address.h"
#include "discovery/find_host.h"
#include "discovery/scripted_net_launcher.h"
#include "fuzz_check.h"

namespace olma {
namespace {

using fuzz::Require;

constexpr std::size_t kLargestDatagram = 1100;

std::uint16_t At16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

// What the answer says: the address behind the name's zero byte when Cmd is 92 and Size
// 4 or 6 and the bytes are there, and the port with Size 6.
IPC_Address Expected(const std::string& datagram) {
  IPC_Address expected;
  const auto zero = datagram.find('\0');
  if (datagram.size() > static_cast<std::size_t>(kAnswerBufferSize) || zero == std::string::npos)
    return expected;
  const std::size_t p = zero + 1;
  if (datagram.size() < p + 4 || At16(datagram, p) != kCmdHostAddress) return expected;
  const std::uint16_t size = At16(datagram, p + 2);
  if ((size != 4 && size != 6) || datagram.size() < p + 4 + size) return expected;
  expected.IP = DottedAddress(
      {static_cast<std::uint8_t>(datagram[p + 4]), static_cast<std::uint8_t>(datagram[p + 5]),
       static_cast<std::uint8_t>(datagram[p + 6]), static_cast<std::uint8_t>(datagram[p + 7])});
  expected.Valid = 1;
  if (size == 6) {
    expected.Valid = 2;
    expected.Port = At16(datagram, p + 8);
  }
  return expected;
}

void Check(const std::string& datagram) {
  testing::ScriptedSockets sockets;
  sockets.own_addresses = {{10, 0, 0, 1}};
  sockets.answers["10.0.0.1"] = datagram;
  testing::FakeSystemQuery system_query;
  testing::ManualClockLauncher<> t(sockets, system_query);

  const IPC_Address found = FindHost(t.launcher, "IPC1");
  const IPC_Address expected = Expected(datagram);
  Require(found.Valid == expected.Valid && found.IP == expected.IP && found.Port == expected.Port,
          "the search reads what the answer says, and nothing from other answers");
  Require(sockets.open_sockets() == 0, "the exchange closes its sockets");
  for (const std::string& line : t.launcher.trace.lines()) {
    Require(std::none_of(line.begin(), line.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
            "no control character from the host reaches a trace line");
  }
}

}  // namespace
}  // namespace olma

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t taken = std::min(size, olma::kLargestDatagram);
  olma::Check(std::string(reinterpret_cast<const char*>(data), taken));
  return 0;
}
