#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/status_record.h"
#include "platform/sockets.h"

namespace olma {

inline constexpr std::size_t kReceiveBufferSize = 64000;

// The socket layer's state: the Windows Sockets session, the host connection and the
// flags through which the notification handler and the transfer talk.
struct NetState {
  bool winsock_started = false;
  // What the last connection attempt gave; -1 once closed or when the attempt failed.
  SocketHandle connection_socket = kInvalidSocket;
  bool data_arrived = false;   // set by FD_READ, cleared by the receive
  bool transfer_done = false;  // set by a bad exchange; the search clears it before each
  int inter_packet_pause_ms = 0;
  // The last valid status answer; all zero until one arrives, never cleared.
  StatusRecord status_record;
  std::vector<std::uint8_t> receive_buffer = std::vector<std::uint8_t>(kReceiveBufferSize);
};

// The idle start values of the transfer and notification flags.
void SetIdleTransferState(NetState& net);

}  // namespace olma
