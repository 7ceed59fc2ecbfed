#pragma once

#include <cstdint>
#include <string>

#include "platform/sockets.h"
#include "platform/toolkit.h"

namespace olma {

struct Launcher;

// The window message that carries the host connection's notifications (WM_USER + 1).
inline constexpr std::uint32_t kSocketNotifyMessage = 1025;

enum class ConnectMode {
  kSynchronous,   // connect, then select the notifications
  kAsynchronous,  // select the notifications, then connect; FD_CONNECT tells the outcome
};

// Starts Windows Sockets (once more) and traces the provider's data; true on success.
bool OpenWinsock(Launcher& launcher);

// A TCP connection to address (dotted text, no name lookup) and port, its notifications
// going to window (0: none); the socket, or -1 on any failure.
SocketHandle ConnectToHost(Launcher& launcher, const std::string& address, std::uint16_t port,
                           WindowHandle window, ConnectMode mode);

// 0 on success, -1 on failure (traced).
int SetLingerOption(Launcher& launcher, SocketHandle socket, std::uint16_t on,
                    std::uint16_t seconds);

// Closes the host connection and releases Windows Sockets, tracing every result.
void CloseConnection(Launcher& launcher);

}  // namespace olma
