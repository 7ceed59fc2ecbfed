#pragma once

// The few system calls the host needs, the same on Linux and on Windows: sockets, the wait
// on them, and the request to stop.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <string>
#include <vector>

namespace hostsim {

#ifdef _WIN32
using SocketFd = SOCKET;
#else
using SocketFd = int;
#endif
inline constexpr SocketFd kNoSocket = static_cast<SocketFd>(-1);

// A send never raises a signal when the peer has gone.
#ifdef MSG_NOSIGNAL
inline constexpr int kSendFlags = MSG_NOSIGNAL;
#else
inline constexpr int kSendFlags = 0;
#endif

// Sockets can be used while it lives (Windows starts its socket library for it).
class NetLibrary {
 public:
  NetLibrary();
  ~NetLibrary();
  NetLibrary(const NetLibrary&) = delete;
  NetLibrary& operator=(const NetLibrary&) = delete;
  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
};

// A non-blocking IPv4 socket of the type (SOCK_STREAM, SOCK_DGRAM) that started programs do
// not inherit; kNoSocket on failure.
SocketFd OpenSocket(int type);
// The next waiting connection, non-blocking; kNoSocket when none waits.
SocketFd AcceptConnection(SocketFd listener);
void CloseSocket(SocketFd socket);

// Whether the last socket call failed only for now (nothing to read, no room to send).
bool LastCallWouldBlock();
// Whether the last socket call was interrupted before it did anything.
bool LastCallInterrupted();
// The text of the last socket call's failure.
std::string LastSocketError();

// SIGINT and SIGTERM (Ctrl+C, Ctrl+Break or closing the console on Windows) ask the host to
// stop: the wait ends and Requested says so.
class StopRequest {
 public:
  StopRequest();
  ~StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;
  bool ready() const;
  // Waits for the sockets, the stop request, or timeout_ms (-1: no limit); false when the
  // wait itself failed.
  bool Wait(std::vector<pollfd>& waits, int timeout_ms);
  bool Requested() const;

 private:
  int fd_ = -1;  // Linux: the signals as a readable descriptor
  bool requested_ = false;
};

}  // namespace hostsim
