#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/toolkit.h"

namespace olma {

// Windows Sockets as the launcher uses it: the calls keep their Windows names, values and
// semantics, so that a Windows backend maps them one to one. Calls that return int give
// kSocketError (-1) on failure and set the last error (WSAGetLastError); a call that
// succeeds sets the last error to 0, so a trace written right after it reads "No Error".

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kInvalidSocket = -1;
inline constexpr int kSocketError = -1;
// What inet_addr gives for a text that is no address, and also for "255.255.255.255".
inline constexpr std::uint32_t kInaddrNone = 0xFFFFFFFF;
inline constexpr std::uint16_t kWinsockVersion22 = 0x0202;

// Error codes that the backends report.
inline constexpr int kWsaEacces = 10013;
inline constexpr int kWsaEfault = 10014;
inline constexpr int kWsaEinval = 10022;
inline constexpr int kWsaEwouldblock = 10035;
inline constexpr int kWsaEnotsock = 10038;
inline constexpr int kWsaEmsgsize = 10040;
inline constexpr int kWsaEprototype = 10041;
inline constexpr int kWsaEnoprotoopt = 10042;
inline constexpr int kWsaEprotonosupport = 10043;
inline constexpr int kWsaEsocktnosupport = 10044;
inline constexpr int kWsaEopnotsupp = 10045;
inline constexpr int kWsaEafnosupport = 10047;
inline constexpr int kWsaEaddrinuse = 10048;
inline constexpr int kWsaEconnreset = 10054;
inline constexpr int kWsaEnotconn = 10057;
inline constexpr int kWsaEshutdown = 10058;
inline constexpr int kWsaEtimedout = 10060;
inline constexpr int kWsaEconnrefused = 10061;
inline constexpr int kWsaVernotsupported = 10092;
inline constexpr int kWsaNotinitialised = 10093;
inline constexpr int kWsaHostNotFound = 11001;
inline constexpr int kWsaNoData = 11004;

enum class AddressFamily : std::uint16_t { kInet = 2 };
enum class SocketType : int { kStream = 1, kDatagram = 2 };
enum class SocketProtocol : int { kDefault = 0, kTcp = 6, kUdp = 17 };
enum class SocketLevel : int { kSocket = 0xFFFF, kTcp = 6 };

enum class SocketOption : int {
  kDebug = 0x0001,
  kKeepAlive = 0x0008,
  kDontRoute = 0x0010,
  kBroadcast = 0x0020,
  kLinger = 0x0080,
  kSendTimeout = 0x1005,     // milliseconds, 4 bytes; 0 waits without limit
  kReceiveTimeout = 0x1006,  // milliseconds, 4 bytes; 0 waits without limit
  kError = 0x1007,           // read only: the pending error as a Windows Sockets code
  kExclusiveAddrUse = ~0x0004,
  kTcpNoDelay = 0x0001,  // at level kTcp
};

// Flags of send and recv; they combine as bits.
enum MessageFlag : int { kMsgOob = 1, kMsgPeek = 2, kMsgDontRoute = 4 };

enum class ShutdownHow : int { kReceive = 0, kSend = 1, kBoth = 2 };

// Network events of asynchronous selection; they combine as bits.
enum NetworkEvent : long {
  kFdRead = 1,
  kFdWrite = 2,
  kFdOob = 4,
  kFdAccept = 8,
  kFdConnect = 16,
  kFdClose = 32,
};
inline constexpr long kAllNetworkEvents = 63;

// The lParam of a notification: the event in the low 16 bits, an error code in the high.
constexpr std::intptr_t MakeSelectReply(long event, int error) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(error) << 16) |
                                    (static_cast<std::uint32_t>(event) & 0xFFFF));
}
constexpr long SelectEvent(std::intptr_t lparam) {
  return static_cast<long>(lparam & 0xFFFF);
}
constexpr int SelectError(std::intptr_t lparam) {
  return static_cast<int>((lparam >> 16) & 0xFFFF);
}

// 16-bit values between host and network byte order (ports).
constexpr std::uint16_t HostToNetwork16(std::uint16_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
  } else {
    return value;
  }
}
constexpr std::uint16_t NetworkToHost16(std::uint16_t value) {
  return HostToNetwork16(value);
}

// An IPv4 socket address. Port and address are in network byte order: the address as
// inet_addr gives it, its first byte in memory being the first number of the dotted text.
struct SocketAddress {
  AddressFamily family = AddressFamily::kInet;
  std::uint16_t port = 0;
  std::uint32_t address = 0;
};

// The linger record: switch and time in seconds, 16 bits each (4 bytes).
struct SocketLinger {
  std::uint16_t on = 0;
  std::uint16_t seconds = 0;
};

// What WSAStartup reports about the sockets provider.
struct WsaData {
  std::uint16_t version = 0;
  std::uint16_t high_version = 0;
  std::string description;
  std::string system_status;
  std::uint16_t max_sockets = 0;
  std::uint16_t max_udp_datagram = 0;
};

// A host entry as gethostbyname gives it. Each entry of address_list points to
// address_length bytes in network byte order; the list ends with a null pointer. The entry
// stays valid until the next gethostbyname call on the same Sockets.
struct HostEntry {
  std::string name;
  std::int16_t address_type = 2;
  std::int16_t address_length = 4;
  const char* const* address_list = nullptr;
};

class Sockets {
 public:
  virtual ~Sockets() = default;

  // Starts (counts one more start); 0 on success, else the error code itself.
  virtual int WSAStartup(std::uint16_t version_requested, WsaData& data) = 0;
  // Counts one start down. When the last start is released, every open socket is closed.
  virtual int WSACleanup() = 0;
  virtual int WSAGetLastError() = 0;
  // No call ever blocks with window messages running, so this is always false.
  virtual bool WSAIsBlocking() = 0;
  // There is never a blocking call to cancel: fails with kWsaEinval, harmless.
  virtual int WSACancelBlockingCall() = 0;
  // Delivers message to window for the events in the mask, one event per message, and
  // makes the socket non-blocking for good. Mask 0 cancels the selection.
  virtual int WSAAsyncSelect(SocketHandle socket, WindowHandle window, std::uint32_t message,
                             long events) = 0;

  virtual std::uint32_t inet_addr(std::string_view text) = 0;
  virtual int gethostname(char* name, int name_length) = 0;
  // Only the computer's own name (or the empty name) is known: its entry lists the IPv4
  // addresses of the interfaces that are up and not loopback, in interface order, at most
  // max_addresses of them. nullptr on failure.
  virtual const HostEntry* gethostbyname(const std::string& name, std::size_t max_addresses) = 0;

  virtual SocketHandle socket(AddressFamily family, SocketType type, SocketProtocol protocol) = 0;
  virtual int bind(SocketHandle socket, const SocketAddress& address) = 0;
  // On a non-blocking stream socket the connection is always pending: kSocketError with
  // kWsaEwouldblock, and FD_CONNECT reports the outcome.
  virtual int connect(SocketHandle socket, const SocketAddress& address) = 0;
  virtual int setsockopt(SocketHandle socket, SocketLevel level, SocketOption option,
                         const void* value, int length) = 0;
  // length holds the room in value and receives the length written.
  virtual int getsockopt(SocketHandle socket, SocketLevel level, SocketOption option, void* value,
                         int* length) = 0;
  virtual int send(SocketHandle socket, const void* data, int length, int flags) = 0;
  // A datagram longer than length fills the buffer, is discarded and gives kWsaEmsgsize.
  virtual int recv(SocketHandle socket, void* buffer, int length, int flags) = 0;
  virtual int shutdown(SocketHandle socket, ShutdownHow how) = 0;
  virtual int closesocket(SocketHandle socket) = 0;
};

}  // namespace olma
