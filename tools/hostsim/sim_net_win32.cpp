/*
 * Windows side of the socket and stop helpers, built on Winsock. A console control handler sets an
 * atomic flag from its own thread, and StopRequest::Wait reads that flag after each wait. Because
 * nothing can wake the wait, every wait is cut to at most kStopLookMs, and callers see a short
 * timeout and wait again.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "sim_net.h"

namespace hostsim {
namespace {

// A console's control events come on a thread of their own: the wait looks at this flag.
std::atomic<bool> stop_requested{false};

// Any control event type counts as a stop. Returning TRUE marks the event as handled, so the
// system's default handler does not end the process.
BOOL WINAPI OnConsoleControl(DWORD) {
  stop_requested = true;
  return TRUE;
}

// The wait cannot be woken by a console event: it looks again this often.
constexpr int kStopLookMs = 200;

}  // namespace

NetLibrary::NetLibrary() {
  WSADATA data;
  ready_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

NetLibrary::~NetLibrary() {
  if (ready_) WSACleanup();
}

SocketFd OpenSocket(int type) {
  // No-inherit keeps the socket out of programs that the host starts.
  const SocketFd created = WSASocketW(AF_INET, type, 0, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (created == INVALID_SOCKET) return kNoSocket;
  u_long non_blocking = 1;
  ioctlsocket(created, FIONBIO, &non_blocking);
  return created;
}

SocketFd AcceptConnection(SocketFd listener) {
  // An accepted socket takes over the listener's non-blocking mode.
  const SocketFd accepted = accept(listener, nullptr, nullptr);
  // kNoSocket and INVALID_SOCKET are the same value, so this only makes the failure value
  // explicit.
  return accepted == INVALID_SOCKET ? kNoSocket : accepted;
}

void CloseSocket(SocketFd socket) {
  closesocket(socket);
}

bool LastCallWouldBlock() {
  const int error = WSAGetLastError();
  // An interrupted call is counted as would-block, so callers simply retry it.
  return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

bool LastCallInterrupted() {
  return WSAGetLastError() == WSAEINTR;
}

std::string LastSocketError() {
  const int error = WSAGetLastError();
  char text[256] = {};
  // FormatMessageA returns 0 on failure, which leaves the message empty and selects the numbered
  // fallback.
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  // System message texts end in a line break, which is removed for log lines.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return message.empty() ? "socket error " + std::to_string(error) : message;
}

StopRequest::StopRequest() {
  // Clears a stop left set by an earlier StopRequest.
  stop_requested = false;
  // There is no descriptor on Windows: 0 marks an installed handler and -1 a failure, so ready()
  // and the destructor behave as they do on Linux.
  fd_ = SetConsoleCtrlHandler(OnConsoleControl, TRUE) ? 0 : -1;
}

StopRequest::~StopRequest() {
  if (fd_ >= 0) SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool StopRequest::ready() const {
  return fd_ >= 0;
}

bool StopRequest::Wait(std::vector<pollfd>& waits, int timeout_ms) {
  // For example, a timeout of 1000 returns after at most 200 ms with a result of 0, and a timeout
  // of -1 also becomes 200.
  const int slice = timeout_ms < 0 ? kStopLookMs : std::min(timeout_ms, kStopLookMs);
  // With no sockets to watch, it sleeps through the slice instead of polling.
  const int result = waits.empty() ? (Sleep(static_cast<DWORD>(slice)), 0)
                                   : WSAPoll(waits.data(), static_cast<ULONG>(waits.size()), slice);
  // The flag is read but never cleared, so once a stop arrives Requested stays true.
  requested_ = stop_requested;
  return result != SOCKET_ERROR;
}

bool StopRequest::Requested() const {
  return requested_;
}

}  // namespace hostsim
