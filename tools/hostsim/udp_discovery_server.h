#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim_service.h"
#include "udp_options.h"

namespace hostsim {

inline constexpr std::uint16_t kDiscoveryPort = 1910;
inline constexpr std::uint16_t kDiscoveryAnswerPort = 1911;

// The host's discovery side: takes requests broadcast to UDP port 1910 and answers each to
// the requester's address on port 1911, naming its address and its TCP port.
class UdpDiscoveryServer : public SimService {
 public:
  UdpDiscoveryServer(UdpOptions options, std::uint16_t tcp_port, SimLog& log)
      : options_(std::move(options)), tcp_port_(tcp_port), log_(log) {}
  ~UdpDiscoveryServer() override;
  UdpDiscoveryServer(const UdpDiscoveryServer&) = delete;
  UdpDiscoveryServer& operator=(const UdpDiscoveryServer&) = delete;

  // Binds to every address, so that broadcasts arrive; false with the reason.
  bool Listen(std::string& error);

  void AddWaits(std::vector<pollfd>& waits) override;
  void Serve(const std::vector<pollfd>& ready, SteadyTime now) override;
  std::optional<SteadyTime> NextDue() const override;

 private:
  struct Late {
    SteadyTime due;
    std::uint32_t address;  // network byte order
    std::string datagram;
  };

  void ReceiveAll(SteadyTime now);
  void Answer(std::uint32_t requester, SteadyTime now);
  std::array<std::uint8_t, 4> AddressFacing(std::uint32_t requester) const;
  // To the requester's port 1911, or by broadcast (--udp-reply broadcast).
  void Send(std::uint32_t requester, const std::string& datagram);
  void SendBroadcast(std::uint32_t requester, const std::string& datagram);

  UdpOptions options_;
  std::uint16_t tcp_port_;
  SimLog& log_;
  SocketFd fd_ = kNoSocket;
  std::vector<Late> late_;
};

}  // namespace hostsim
