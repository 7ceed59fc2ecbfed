#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace olma {

struct Launcher;

// The one command in use: the address of the named host.
inline constexpr std::uint16_t kCmdHostAddress = 92;

// What a search found.
struct IPC_Address {
  std::int32_t Valid = -1;  // -1 no usable answer, 1 address only, 2 address and port
  std::string IP;           // dotted decimal; empty when Valid is -1
  std::uint16_t Port = 0;   // the host's port when Valid is 2
  std::string Name;         // the name the host answered with; empty when Valid is -1
};

// The request that asks the host with this name for its address: the name as it is, a zero
// byte, Cmd 92 and Size 0.
std::string BuildDiscoveryRequest(std::string_view name);

// Reads a host's answer; p is the position just behind the answer's first zero byte.
IPC_Address ParseHostAnswer(Launcher& launcher, std::string_view answer, std::size_t p);

}  // namespace olma
