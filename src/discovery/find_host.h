#pragma once

#include <cstddef>
#include <string>

#include "discovery/discovery_packet.h"

namespace olma {

struct Launcher;

// Local addresses beyond this many are not searched through.
inline constexpr std::size_t kMaxLocalAddresses = 11;
inline constexpr int kHostNameBufferSize = 256;

// Searches the host with this name through each local address in turn until one answers,
// and reads that answer. Returns with Windows Sockets started for the status requests.
IPC_Address FindHost(Launcher& launcher, const std::string& name);

}  // namespace olma
