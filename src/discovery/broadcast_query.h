#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace olma {

struct Launcher;

inline constexpr std::uint16_t kDiscoveryHostPort = 1910;    // hosts listen here
inline constexpr std::uint16_t kDiscoverySendPort = 1909;    // the request leaves from here
inline constexpr std::uint16_t kDiscoveryAnswerPort = 1911;  // answers come back here
inline constexpr int kSettleMs = 100;
inline constexpr int kReceiveWindowMs = 500;
inline constexpr int kDrainMs = 100;
inline constexpr int kAnswerBufferSize = 1024;

// What a query gives when no answer came or the exchange could not start.
inline constexpr std::string_view kNoAnswer = "-1";

// Broadcasts the request for name from the local address and returns the first datagram
// that comes back within the receive window, or kNoAnswer.
std::string BroadcastQuery(Launcher& launcher, const std::string& local, const std::string& name);

}  // namespace olma
