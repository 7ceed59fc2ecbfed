/*
 * Answers discovery datagrams for the simulated host. Listen binds one datagram socket on the
 * discovery port on every local address; each round Serve drains it. Every request that
 * RequestedName accepts, and that names this host when --answer-name is set, gets the datagrams
 * DiscoveryAnswers builds for the fault mode. They go out at once, or into late_ under the late
 * fault, and Send delivers them to the requester's address on the answer port, or as a broadcast
 * from the address facing the requester.
 */
#include "udp_discovery_server.h"

#include <algorithm>
#include <cstring>

namespace hostsim {
namespace {

// Enough for any request, and for an answer padded beyond the launcher's buffer.
constexpr std::size_t kShownBytes = 32;

// The address must already be in network order and goes in unchanged; the port is given in host
// order.
sockaddr_in Endpoint(std::uint32_t address, std::uint16_t port) {
  sockaddr_in end{};
  end.sin_family = AF_INET;
  end.sin_addr.s_addr = address;
  end.sin_port = htons(port);
  return end;
}

// Takes an address in network order, as it is stored in sockaddr_in.
std::string Dotted(std::uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr native{};
  native.s_addr = address;
  inet_ntop(AF_INET, &native, text, sizeof text);
  return text;
}

}  // namespace

UdpDiscoveryServer::~UdpDiscoveryServer() {
  if (fd_ != kNoSocket) CloseSocket(fd_);
}

bool UdpDiscoveryServer::Listen(std::string& error) {
  fd_ = OpenSocket(SOCK_DGRAM);
  const sockaddr_in any = Endpoint(htonl(INADDR_ANY), kDiscoveryPort);
  if (fd_ == kNoSocket || bind(fd_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    error =
        "cannot listen on UDP port " + std::to_string(kDiscoveryPort) + ": " + LastSocketError();
    return false;
  }
  return true;
}

void UdpDiscoveryServer::AddWaits(std::vector<pollfd>& waits) {
  waits.push_back({fd_, POLLIN, 0});
}

void UdpDiscoveryServer::Serve(const std::vector<pollfd>& ready, SteadyTime now) {
  for (const pollfd& entry : ready) {
    if (entry.fd == fd_ && entry.revents != 0) ReceiveAll(now);
  }
  std::vector<Late> due;
  // Due entries are moved out before sending, while entries queued by this round's requests, due
  // later, stay.
  std::erase_if(late_, [&](Late& late) {
    if (late.due > now) return false;
    due.push_back(std::move(late));
    return true;
  });
  for (const Late& late : due) Send(late.address, late.datagram);
}

std::optional<SteadyTime> UdpDiscoveryServer::NextDue() const {
  std::optional<SteadyTime> soonest;
  for (const Late& late : late_) {
    // Every entry is checked, so late_ needs no particular order.
    if (!soonest || late.due < *soonest) soonest = late.due;
  }
  return soonest;
}

void UdpDiscoveryServer::ReceiveAll(SteadyTime now) {
  while (true) {
    // A longer datagram is cut to its first 2048 bytes.
    char buffer[2048];
    sockaddr_in from{};
    socklen_t from_length = sizeof from;
    const ssize_t got =
        recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_length);
    if (got < 0) {
      // Only an interrupted call is retried; would-block or any other failure ends the draining.
      if (LastCallInterrupted()) continue;
      return;  // nothing more waiting
    }
    const std::string_view datagram(buffer, static_cast<std::size_t>(got));
    const std::string requester =
        Dotted(from.sin_addr.s_addr) + ":" + std::to_string(ntohs(from.sin_port));
    const std::optional<std::string> name = RequestedName(datagram);
    if (!name) {
      log_.Line("udp: no discovery request from " + requester + ": " +
                HexBytes(datagram, kShownBytes));
      continue;
    }
    log_.Line("udp: request from " + requester + " for \"" + *name +
              "\": " + HexBytes(datagram, kShownBytes));
    if (options_.answer_name && *name != *options_.answer_name) {
      log_.Line("udp: not my name, no answer");
      continue;
    }
    // The requester's own port is not passed on; answers go to the fixed answer port.
    Answer(from.sin_addr.s_addr, now);
  }
}

void UdpDiscoveryServer::Answer(std::uint32_t requester, SteadyTime now) {
  DiscoveryIdentity identity;
  identity.name = options_.name;
  // --udp-address, when given, replaces the address found by a route lookup.
  identity.address = options_.address ? *options_.address : AddressFacing(requester);
  identity.tcp_port = tcp_port_;
  // Size 4 names the address only; size 6 adds the TCP port.
  identity.address_only = options_.size == 4;
  const auto answers = DiscoveryAnswers(identity, options_.fault, options_.answer_count);
  // An empty list means the fault mode sends nothing.
  if (answers.empty()) log_.Line("udp: staying silent");
  for (const std::string& datagram : answers) {
    if (options_.fault == DiscoveryFault::kLate) {
      // Every datagram of one request gets the same due time.
      late_.push_back({now + std::chrono::milliseconds(options_.delay_ms), requester, datagram});
    } else {
      Send(requester, datagram);
    }
  }
}

std::array<std::uint8_t, 4> UdpDiscoveryServer::AddressFacing(std::uint32_t requester) const {
  std::array<std::uint8_t, 4> bytes{};
  const SocketFd probe = OpenSocket(SOCK_DGRAM);
  // On any failure the four bytes stay zero.
  if (probe == kNoSocket) return bytes;
  // Connecting a datagram socket sends nothing; it only picks the route and local address.
  const sockaddr_in target = Endpoint(requester, kDiscoveryAnswerPort);
  sockaddr_in local{};
  socklen_t local_length = sizeof local;
  if (connect(probe, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 &&
      getsockname(probe, reinterpret_cast<sockaddr*>(&local), &local_length) == 0) {
    // s_addr is in network order, so bytes[0] is the first number of the dotted form.
    std::memcpy(bytes.data(), &local.sin_addr.s_addr, bytes.size());
  }
  CloseSocket(probe);
  return bytes;
}

void UdpDiscoveryServer::SendBroadcast(std::uint32_t requester, const std::string& datagram) {
  const std::array<std::uint8_t, 4> facing = AddressFacing(requester);
  std::uint32_t from = 0;
  // Back to a network-order value, as Endpoint and Dotted expect.
  std::memcpy(&from, facing.data(), sizeof from);
  const std::string where =
      "255.255.255.255:" + std::to_string(kDiscoveryAnswerPort) + " from " + Dotted(from);
  const SocketFd fd = OpenSocket(SOCK_DGRAM);
  const int on = 1;
  // Bound to the facing address, the broadcast leaves through that address's interface.
  const sockaddr_in local = Endpoint(from, 0);
  const sockaddr_in to = Endpoint(htonl(INADDR_BROADCAST), kDiscoveryAnswerPort);
  const bool sent = fd != kNoSocket &&
                    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
                               sizeof on) == 0 &&
                    bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
                    sendto(fd, datagram.data(), datagram.size(), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0;
  if (!sent) {
    log_.Line("udp: answer to " + where + " failed: " + LastSocketError());
  } else {
    log_.Line("udp: answer to " + where + ", " + std::to_string(datagram.size()) +
              " bytes: " + HexBytes(datagram, kShownBytes));
  }
  // A fresh socket for each broadcast, closed whether or not the send worked.
  if (fd != kNoSocket) CloseSocket(fd);
}

void UdpDiscoveryServer::Send(std::uint32_t address, const std::string& datagram) {
  if (options_.reply_broadcast) {
    SendBroadcast(address, datagram);
    return;
  }
  const sockaddr_in to = Endpoint(address, kDiscoveryAnswerPort);
  const std::string where = Dotted(address) + ":" + std::to_string(kDiscoveryAnswerPort);
  // Sent from the listening socket, so the answer's source port is the discovery port.
  if (sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to) < 0) {
    log_.Line("udp: answer to " + where + " failed: " + LastSocketError());
    return;
  }
  log_.Line("udp: answer to " + where + ", " + std::to_string(datagram.size()) +
            " bytes: " + HexBytes(datagram, kShownBytes));
}

}  // namespace hostsim
