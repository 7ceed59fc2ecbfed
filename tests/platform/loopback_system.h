#pragma once

// What the loopback helpers need of the system's own sockets: loopback_posix.cpp on Linux,
// win32/win32_loopback.cpp on Windows.

#include <cstdint>

#include "platform/loopback.h"

namespace olma::testing {

void ClosePeer(PeerHandle handle);
// A stream or datagram socket bound to 127.0.0.1 with a free port.
Fd BoundOnLoopback(bool stream, std::uint16_t& port);
void StartListening(const Fd& fd);

}  // namespace olma::testing
