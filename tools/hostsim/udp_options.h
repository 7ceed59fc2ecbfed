#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "discovery_answers.h"

namespace hostsim {

struct UdpOptions {
  // Off unless asked for: the host then answers anyone on the networks it can reach.
  bool enabled = false;
  std::string name = "IPC1";                           // the name in the host's answers
  std::optional<std::string> answer_name;              // answer requests for this name only
  int size = 6;                                        // 6: address and port, 4: address only
  std::optional<std::array<std::uint8_t, 4>> address;  // else the address facing the requester
  DiscoveryFault fault = DiscoveryFault::kNone;
  // Longer than the launcher's settle time and receive window together.
  int delay_ms = 1000;
  int answer_count = 3;  // kSeveral
  // Answers go to the broadcast address 255.255.255.255, sent from the address facing the
  // requester, as a host in another subnet than the requester's must answer.
  bool reply_broadcast = false;
};

}  // namespace hostsim
