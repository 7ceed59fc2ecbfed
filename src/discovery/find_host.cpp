/*
 * Finds a named host by broadcasting from the computer's own IPv4 addresses: it looks up its host
 * name, lists that name's addresses, opens the firewall answer port and queries one address after
 * another until one answers, then reads that answer into an IPC_Address.
 */
#include "discovery/find_host.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/launcher.h"
#include "core/text.h"
#include "discovery/address_list.h"
#include "discovery/answer_rule.h"
#include "discovery/broadcast_query.h"
#include "discovery/dotted_address.h"
#include "net/socket_session.h"
#include "net/winsock_error_text.h"

namespace olma {
namespace {

// The computer's own IPv4 addresses as dotted texts, in the order the lookup lists them.
std::vector<std::string> LocalAddresses(const HostEntry* entry) {
  std::vector<std::string> dotted;
  if (entry == nullptr) return dotted;
  std::array<std::uint32_t, kMaxLocalAddresses> addresses{};
  const std::size_t count = std::min(CountAddressList(entry->address_list), addresses.size());
  // Each entry copies address_length bytes, at most four, so the bytes stay in network order in
  // memory.
  CopyAddressList(entry->address_list, addresses, entry->address_length);
  for (std::size_t i = 0; i < count; ++i) {
    std::array<std::uint8_t, 4> bytes;
    // Copied back in memory order, so the address's first byte stays first in the dotted text.
    std::memcpy(bytes.data(), &addresses[i], bytes.size());
    dotted.push_back(DottedAddress(bytes));
  }
  return dotted;
}

}  // namespace

IPC_Address FindHost(Launcher& launcher, const std::string& name) {
  IPC_Address record;
  Sockets& sockets = launcher.platform.sockets;
  Trace& trace = launcher.trace;
  const bool traced = launcher.settings.trace_level > 2;
  if (traced) trace.Line("find:" + name);
  OpenWinsock(launcher);

  std::array<char, kHostNameBufferSize> name_buffer{};
  const int got = sockets.gethostname(name_buffer.data(), kHostNameBufferSize);
  if (traced) {
    trace.Line(NumberText(got) + ",");
    trace.Part(" gethostname:::" + WinsockErrorText(sockets.WSAGetLastError()) +
               std::string(kTraceSeparator));
  }
  // The name runs to the first NUL; a buffer without one is taken whole.
  const std::string host_name(CutAtNul(std::string_view(name_buffer.data(), name_buffer.size())));
  if (traced) trace.Line("HostName=" + host_name);

  const HostEntry* entry = sockets.gethostbyname(host_name, kMaxLocalAddresses);
  sockets.WSACleanup();
  const std::vector<std::string> local_addresses = LocalAddresses(entry);

  std::string answer;
  // The firewall rule is only added when there is an address to broadcast from.
  if (!local_addresses.empty()) OpenAnswerPort(launcher);
  OpenWinsock(launcher);
  for (const std::string& local : local_addresses) {
    // Once an answer has come, usable or not, the other addresses are passed over.
    if (!answer.empty() && answer != kNoAnswer) break;
    answer = BroadcastQuery(launcher, local, name);
    if (answer == kNoAnswer) continue;
    const std::size_t zero = answer.find('\0');
    // Such an answer still ends the search at the next turn, with Valid still -1.
    if (zero == std::string::npos) {
      trace.Line("Answer without a zero byte, not examined");
      continue;
    }
    record = ParseHostAnswer(launcher, answer, zero + 1);
    // The name, the answer's bytes before the zero, is kept only for a usable answer.
    if (record.Valid > 0) record.Name = answer.substr(0, zero);
  }

  for (int i = 0; i < 3; ++i) sockets.WSACleanup();
  OpenWinsock(launcher);
  OpenWinsock(launcher);
  return record;
}

}  // namespace olma
