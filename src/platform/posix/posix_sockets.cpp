/*
 * Emulates the Windows Sockets calls over Linux IPv4 sockets. Each handle maps to an Entry that
 * owns the descriptor and closes it when erased. The Entry also keeps what the system does not:
 * blocking mode, shutdown state, time-outs, a recorded stream break and the selection. Every call
 * first checks that WSAStartup is in effect and that the handle exists, then sets last_error_
 * through Fail or Succeed. Descriptors are created non-blocking, and blocking behaviour is built
 * from MSG_DONTWAIT retries plus poll with the entry's time-outs. A datagram socket bound to one
 * interface address is bound to that interface instead, and its receives are filtered by
 * destination address.
 */
#include "platform/posix/posix_sockets.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>

#include "platform/posix/posix_inet_addr.h"
#include "platform/posix/posix_own_addresses.h"
#include "platform/posix/posix_socket_errors.h"

namespace olma {
namespace {

// A blocking connect gives up after about as long as Windows takes for its SYN retries.
constexpr std::uint32_t kConnectGiveUpMs = 21000;

// recv that also tells the datagram's destination address (IP_PKTINFO).
ssize_t ReceiveWithDestination(int fd, void* buffer, int length, int flags,
                               std::uint32_t& destination) {
  iovec part{buffer, static_cast<std::size_t>(length)};
  // alignas gives the buffer the alignment CMSG_FIRSTHDR expects, and CMSG_SPACE sizes it for one
  // in_pktinfo.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t result = ::recvmsg(fd, &message, flags);
  if (result < 0) return result;
  // Only an IP_PKTINFO message sets destination; without one, destination keeps the caller's
  // value.
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
      in_pktinfo info{};
      // memcpy is used because CMSG_DATA need not be aligned for in_pktinfo.
      std::memcpy(&info, CMSG_DATA(header), sizeof info);
      destination = info.ipi_addr.s_addr;
    }
  }
  return result;
}

sockaddr_in ToSockaddr(const SocketAddress& address) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  // Port and address are copied unchanged, so SocketAddress must already hold them in network byte
  // order.
  result.sin_port = address.port;
  result.sin_addr.s_addr = address.address;
  return result;
}

// Waits until fd is ready for events; timeout_ms 0 waits without limit. False on time-out.
bool WaitReady(int fd, short events, std::uint32_t timeout_ms) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so retries after EINTR do not stretch the total wait.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    int wait_ms = -1;
    if (timeout_ms != 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      // The time left is clamped for poll: a 5000 ms limit with 1200 ms already spent polls for
      // 3800.
      wait_ms = static_cast<int>(std::min<long long>(left, INT_MAX));
    }
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, wait_ms);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // the call itself will report the trouble
  }
}

// The pending error of a descriptor as a Windows Sockets code; reading clears it.
int TakeSocketError(int fd) {
  const int error = TakePendingError(fd);
  return error == 0 ? 0 : WsaErrorFromErrno(error);
}

// memcpy reads an option value that may not be aligned for int32.
std::int32_t ReadInt32(const void* value) {
  std::int32_t result = 0;
  std::memcpy(&result, value, sizeof result);
  return result;
}

void WriteInt32(void* value, std::int32_t number) {
  std::memcpy(value, &number, sizeof number);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string OwnHostName() {
  char name[256] = {};
  // The array is zeroed and one byte is held back, so the name stays terminated even if
  // gethostname truncates it.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// System flags for the message flags in allowed; false when a flag is not allowed.
bool SystemFlags(int flags, int allowed, int& system_flags) {
  // Each caller passes its own allowed set: recv allows OOB and PEEK, so DONTROUTE passed to recv
  // fails the call.
  if ((flags & ~allowed) != 0) return false;
  system_flags = 0;
  if (flags & kMsgOob) system_flags |= MSG_OOB;
  if (flags & kMsgPeek) system_flags |= MSG_PEEK;
  if (flags & kMsgDontRoute) system_flags |= MSG_DONTROUTE;
  return true;
}

}  // namespace

PosixSockets::OwnedDescriptor::~OwnedDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

// Unregisters from the toolkit, so the toolkit keeps no pointer to this object.
PosixSockets::~PosixSockets() {
  if (toolkit_ != nullptr) toolkit_->RemoveEventSource(*this);
}

// Moving to a new toolkit unregisters from the old one first. The toolkit also serves as the
// message sink, and nullptr detaches both.
void PosixSockets::AttachToolkit(Toolkit* toolkit) {
  if (toolkit_ != nullptr) toolkit_->RemoveEventSource(*this);
  toolkit_ = toolkit;
  sink_ = toolkit;
  if (toolkit_ != nullptr) toolkit_->AddEventSource(*this);
}

int PosixSockets::Fail(int code) {
  last_error_ = code;
  return kSocketError;
}

int PosixSockets::FailErrno() {
  return Fail(WsaErrorFromErrno(errno));
}

int PosixSockets::Succeed(int result) {
  last_error_ = 0;
  return result;
}

bool PosixSockets::CheckStarted() {
  if (start_count_ > 0) return true;
  Fail(kWsaNotinitialised);
  return false;
}

// On failure last_error_ already holds not-initialised or not-a-socket, so callers only return
// their error value.
PosixSockets::Entry* PosixSockets::Usable(SocketHandle socket) {
  if (!CheckStarted()) return nullptr;
  const auto found = sockets_.find(socket);
  if (found == sockets_.end()) {
    Fail(kWsaEnotsock);
    return nullptr;
  }
  return &found->second;
}

int PosixSockets::WSAStartup(std::uint16_t version_requested, WsaData& data) {
  // The low byte is the major version and the high byte the minor: 0x0202 asks for 2.2 and 0x0101
  // for 1.1. Anything below 1.1 is refused without counting a start.
  const int major = version_requested & 0xFF;
  const int minor = version_requested >> 8;
  if (major < 1 || (major == 1 && minor < 1)) return kWsaVernotsupported;
  const bool above_highest = major > 2 || (major == 2 && minor > 2);
  // Requests above 2.2 are granted 2.2, so 0x0303 yields 2.2, while 0x0002 (2.0) is granted as
  // asked.
  data.version = above_highest ? kWinsockVersion22 : version_requested;
  data.high_version = kWinsockVersion22;
  data.description = "Sockets over Linux";
  data.system_status = "Running";
  // Version 2 and later no longer report these limits.
  data.max_sockets = major >= 2 ? 0 : 32767;
  data.max_udp_datagram = major >= 2 ? 0 : 65467;
  // Each successful call must be matched by one WSACleanup.
  ++start_count_;
  return 0;
}

int PosixSockets::WSACleanup() {
  if (!CheckStarted()) return kSocketError;
  // Only the last matching cleanup erases every entry, which closes all descriptors.
  if (--start_count_ == 0) sockets_.clear();
  return Succeed();
}

int PosixSockets::WSACancelBlockingCall() {
  if (!CheckStarted()) return kSocketError;
  // No call ever blocks in this emulation, so once started this always fails with the
  // invalid-argument code.
  return Fail(kWsaEinval);
}

std::uint32_t PosixSockets::inet_addr(std::string_view text) {
  return ParseInetAddr(text);
}

int PosixSockets::gethostname(char* name, int name_length) {
  if (!CheckStarted()) return kSocketError;
  const std::string own = OwnHostName();
  // The name must fit with its terminator, so a 5-character name needs a name_length of at least
  // 6. A failed gethostname gives an empty name, which fits any positive length.
  if (name == nullptr || name_length <= 0 || own.size() >= static_cast<std::size_t>(name_length))
    return Fail(kWsaEfault);
  std::memcpy(name, own.c_str(), own.size() + 1);
  return Succeed();
}

const HostEntry* PosixSockets::gethostbyname(const std::string& name, std::size_t max_addresses) {
  if (!CheckStarted()) return nullptr;
  const std::string own = OwnHostName();
  // No name service is asked: only the computer itself is known.
  if (!name.empty() && !EqualsIgnoringCase(name, own)) {
    Fail(kWsaHostNotFound);
    return nullptr;
  }
  std::vector<std::uint32_t> addresses = OwnIpv4Addresses();
  if (addresses.empty()) {
    Fail(kWsaNoData);
    return nullptr;
  }
  // Only the first max_addresses are kept, in interface order: three interfaces with a maximum of
  // 2 give the first two.
  if (addresses.size() > max_addresses) addresses.resize(max_addresses);

  // The addresses are copied into member storage, and the pointer list ends with nullptr. The
  // returned entry points into these vectors, so it stays valid only until the next call rebuilds
  // them.
  host_addresses_.assign(addresses.size(), {});
  host_address_list_.clear();
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    std::memcpy(host_addresses_[i].data(), &addresses[i], 4);
    host_address_list_.push_back(host_addresses_[i].data());
  }
  host_address_list_.push_back(nullptr);
  host_entry_ = HostEntry{own, 2, 4, host_address_list_.data()};
  Succeed();
  return &host_entry_;
}

SocketHandle PosixSockets::socket(AddressFamily family, SocketType type, SocketProtocol protocol) {
  if (!CheckStarted()) return kInvalidSocket;
  if (family != AddressFamily::kInet) {
    Fail(kWsaEafnosupport);
    return kInvalidSocket;
  }
  int system_type = 0;
  SocketProtocol native_protocol = SocketProtocol::kDefault;
  switch (type) {
    case SocketType::kStream:
      system_type = SOCK_STREAM;
      native_protocol = SocketProtocol::kTcp;
      break;
    case SocketType::kDatagram:
      system_type = SOCK_DGRAM;
      native_protocol = SocketProtocol::kUdp;
      break;
    default:
      Fail(kWsaEsocktnosupport);
      return kInvalidSocket;
  }
  // A protocol that names the other transport is a type mismatch; any other protocol is reported
  // as unsupported.
  if (protocol != SocketProtocol::kDefault && protocol != native_protocol) {
    Fail(protocol == SocketProtocol::kTcp || protocol == SocketProtocol::kUdp
             ? kWsaEprototype
             : kWsaEprotonosupport);
    return kInvalidSocket;
  }
  // Every descriptor is non-blocking at system level, and the entry's non_blocking flag decides
  // whether calls emulate blocking. SOCK_CLOEXEC closes the descriptor in any program started
  // through exec.
  const int fd = ::socket(AF_INET, system_type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    FailErrno();
    return kInvalidSocket;
  }
  // Handles advance by kHandleStep and are not reused while next_handle_ keeps growing.
  const SocketHandle handle = next_handle_;
  next_handle_ += kHandleStep;
  // The entry takes ownership of fd and closes it when it is erased.
  sockets_.try_emplace(handle, fd, type);
  Succeed();
  return handle;
}

int PosixSockets::bind(SocketHandle socket, const SocketAddress& address) {
  Entry* entry = Usable(socket);
  if (entry == nullptr) return kSocketError;
  if (address.family != AddressFamily::kInet) return Fail(kWsaEafnosupport);
  sockaddr_in native = ToSockaddr(address);
  const int fd = entry->descriptor.get();
  // A datagram socket bound to one interface address is bound to the wildcard address, tied to
  // that interface. It then also receives broadcasts, and recv drops datagrams meant for other
  // addresses.
  if (entry->type == SocketType::kDatagram &&
      ListensOnInterface(fd, native.sin_addr.s_addr, *entry)) {
    native.sin_addr.s_addr = htonl(INADDR_ANY);
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&native), sizeof native) != 0) {
    // Clears the filter that ListensOnInterface may have set, so recv does not filter for an
    // address that was never bound.
    entry->bound_address = 0;
    return FailErrno();
  }
  return Succeed();
}

bool PosixSockets::ListensOnInterface(int fd, std::uint32_t address, Entry& entry) {
  const std::uint32_t host_order = ntohl(address);
  // The wildcard, the limited broadcast and any 127.x.x.x address are bound as given.
  if (host_order == INADDR_ANY || host_order == INADDR_BROADCAST || (host_order >> 24) == 127) {
    return false;
  }
  const auto found = InterfaceWithAddress(address);
  const int on = 1;
  // If no interface holds the address or either option fails, the caller binds to the address
  // itself.
  if (!found ||
      ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, found->name.c_str(),
                   static_cast<socklen_t>(found->name.size())) != 0 ||
      ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
    return false;
  }
  entry.bound_address = address;
  entry.interface_broadcast = found->broadcast;
  return true;
}

int PosixSockets::connect(SocketHandle socket, const SocketAddress& address) {
  Entry* entry = Usable(socket);
  if (entry == nullptr) return kSocketError;
  if (address.family != AddressFamily::kInet) return Fail(kWsaEafnosupport);
  const int fd = entry->descriptor.get();
  const sockaddr_in native = ToSockaddr(address);
  const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&native), sizeof native);
  // errno is saved at once, before later calls can change it.
  const int error = result == 0 ? 0 : errno;

  if (entry->type == SocketType::kDatagram) {
    if (result != 0) return Fail(WsaErrorFromErrno(error));
    // A datagram connect only sets the default peer, so it succeeds or fails on the spot.
    entry->connected = true;
    return Succeed();
  }

  if (entry->non_blocking) {
    // Windows never completes a non-blocking connect on the spot: FD_CONNECT tells.
    if (result == 0 || error == EINPROGRESS || error == ECONNREFUSED) {
      // An immediate refusal is kept in connect_error and reported through FD_CONNECT on the next
      // Dispatch, not by this call.
      entry->connect_pending = true;
      entry->connect_error = error == ECONNREFUSED ? kWsaEconnrefused : 0;
      return Fail(kWsaEwouldblock);
    }
    return Fail(WsaErrorFromErrno(error));
  }

  if (result != 0) {
    if (error != EINPROGRESS) return Fail(WsaErrorFromErrno(error));
    // A blocking connect waits up to kConnectGiveUpMs for writability, then reads its outcome
    // through SO_ERROR.
    if (!WaitReady(fd, POLLOUT, kConnectGiveUpMs)) return Fail(kWsaEtimedout);
    const int outcome = TakeSocketError(fd);
    if (outcome != 0) return Fail(outcome);
  }
  entry->connected = true;
  return Succeed();
}

int PosixSockets::SetBoolOption(int fd, int level, int name, const void* value, int length) {
  // Values shorter than four bytes are rejected; any non-zero int counts as on.
  if (length < 4) return Fail(kWsaEfault);
  const int on = ReadInt32(value) != 0 ? 1 : 0;
  if (::setsockopt(fd, level, name, &on, sizeof on) != 0) return FailErrno();
  return Succeed();
}

int PosixSockets::GetBoolOption(int fd, int level, int name, void* value) {
  int on = 0;
  socklen_t length = sizeof on;
  if (::getsockopt(fd, level, name, &on, &length) != 0) return FailErrno();
  WriteInt32(value, on != 0 ? 1 : 0);
  return Succeed();
}

int PosixSockets::setsockopt(SocketHandle socket, SocketLevel level, SocketOption option,
                             const void* value, int length) {
  Entry* entry = Usable(socket);
  if (entry == nullptr) return kSocketError;
  if (value == nullptr || length < 4) return Fail(kWsaEfault);
  const int fd = entry->descriptor.get();

  if (level == SocketLevel::kTcp) {
    if (option != SocketOption::kTcpNoDelay) return Fail(kWsaEnoprotoopt);
    return SetBoolOption(fd, IPPROTO_TCP, TCP_NODELAY, value, length);
  }
  if (level != SocketLevel::kSocket) return Fail(kWsaEinval);

  switch (option) {
    case SocketOption::kDebug:
      return SetBoolOption(fd, SOL_SOCKET, SO_DEBUG, value, length);
    case SocketOption::kKeepAlive:
      return SetBoolOption(fd, SOL_SOCKET, SO_KEEPALIVE, value, length);
    case SocketOption::kDontRoute:
      return SetBoolOption(fd, SOL_SOCKET, SO_DONTROUTE, value, length);
    case SocketOption::kBroadcast:
      return SetBoolOption(fd, SOL_SOCKET, SO_BROADCAST, value, length);
    case SocketOption::kLinger: {
      SocketLinger record;
      std::memcpy(&record, value, sizeof record);
      const linger native{record.on != 0 ? 1 : 0, record.seconds};
      if (::setsockopt(fd, SOL_SOCKET, SO_LINGER, &native, sizeof native) != 0) return FailErrno();
      return Succeed();
    }
    case SocketOption::kSendTimeout:
      // The time-outs live only in the entry and are applied by WaitReady in send and recv, where
      // 0 means waiting without limit.
      entry->send_timeout_ms = static_cast<std::uint32_t>(ReadInt32(value));
      return Succeed();
    case SocketOption::kReceiveTimeout:
      entry->receive_timeout_ms = static_cast<std::uint32_t>(ReadInt32(value));
      return Succeed();
    case SocketOption::kExclusiveAddrUse: {
      sockaddr_in bound{};
      socklen_t bound_length = sizeof bound;
      // The option is refused once the socket has a port, because it must be set before bind.
      if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bound_length) == 0 &&
          bound.sin_port != 0)
        return Fail(kWsaEinval);
      const int off = 0;
      // Both reuse options are switched off; the flag itself is only stored, for getsockopt to
      // report.
      if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &off, sizeof off) != 0 ||
          ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &off, sizeof off) != 0)
        return FailErrno();
      entry->exclusive_address_use = ReadInt32(value) != 0;
      return Succeed();
    }
    default:
      return Fail(kWsaEnoprotoopt);
  }
}

int PosixSockets::getsockopt(SocketHandle socket, SocketLevel level, SocketOption option,
                             void* value, int* length) {
  Entry* entry = Usable(socket);
  if (entry == nullptr) return kSocketError;
  if (value == nullptr || length == nullptr || *length < 4) return Fail(kWsaEfault);
  const int fd = entry->descriptor.get();
  *length = 4;

  if (level == SocketLevel::kTcp) {
    if (option != SocketOption::kTcpNoDelay) return Fail(kWsaEnoprotoopt);
    return GetBoolOption(fd, IPPROTO_TCP, TCP_NODELAY, value);
  }
  if (level != SocketLevel::kSocket) return Fail(kWsaEinval);

  switch (option) {
    case SocketOption::kDebug:
      return GetBoolOption(fd, SOL_SOCKET, SO_DEBUG, value);
    case SocketOption::kKeepAlive:
      return GetBoolOption(fd, SOL_SOCKET, SO_KEEPALIVE, value);
    case SocketOption::kDontRoute:
      return GetBoolOption(fd, SOL_SOCKET, SO_DONTROUTE, value);
    case SocketOption::kBroadcast:
      return GetBoolOption(fd, SOL_SOCKET, SO_BROADCAST, value);
    case SocketOption::kLinger: {
      linger native{};
      socklen_t native_length = sizeof native;
      if (::getsockopt(fd, SOL_SOCKET, SO_LINGER, &native, &native_length) != 0) return FailErrno();
      const SocketLinger record{static_cast<std::uint16_t>(native.l_onoff != 0 ? 1 : 0),
                                static_cast<std::uint16_t>(native.l_linger)};
      std::memcpy(value, &record, sizeof record);
      return Succeed();
    }
    case SocketOption::kSendTimeout:
      WriteInt32(value, static_cast<std::int32_t>(entry->send_timeout_ms));
      return Succeed();
    case SocketOption::kReceiveTimeout:
      WriteInt32(value, static_cast<std::int32_t>(entry->receive_timeout_ms));
      return Succeed();
    case SocketOption::kError: {
      // Reading the error also clears it, as SO_ERROR does.
      const int error = TakeSocketError(fd);
      WriteInt32(value, error);
      return Succeed();
    }
    case SocketOption::kExclusiveAddrUse:
      WriteInt32(value, entry->exclusive_address_use ? 1 : 0);
      return Succeed();
    default:
      return Fail(kWsaEnoprotoopt);
  }
}

int PosixSockets::FailTransfer(Entry& entry, int error) {
  if (entry.type == SocketType::kDatagram && error == ECONNREFUSED) {
    // A port-unreachable answer to an earlier datagram: Windows calls it a reset.
    return Fail(kWsaEconnreset);
  }
  const int code = WsaErrorFromErrno(error);
  // A reset, abort, time-out or network reset on a stream is remembered, so every later send and
  // recv fails with the same code.
  if (entry.type == SocketType::kStream && BreaksStream(error)) entry.broken_error = code;
  return Fail(code);
}

int PosixSockets::send(SocketHandle socket, const void* data, int length, int flags) {
  Entry* entry = Usable(socket);
  if (entry == nullptr) return kSocketError;
  if (length < 0 || (data == nullptr && length > 0)) return Fail(kWsaEfault);
  int system_flags = 0;
  if (!SystemFlags(flags, kMsgOob | kMsgDontRoute, system_flags)) return Fail(kWsaEopnotsupp);
  if (entry->send_shut) return Fail(kWsaEshutdown);
  if (entry->broken_error != 0) return Fail(entry->broken_error);
  // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE, and MSG_DONTWAIT lets blocking be
  // emulated with WaitReady and the send time-out.
  system_flags |= MSG_NOSIGNAL | MSG_DONTWAIT;

  const int fd = entry->descriptor.get();
  const auto* bytes = static_cast<const char*>(data);
  int sent = 0;
  while (true) {
    const ssize_t result = ::send(fd, bytes + sent, length - sent, system_flags);
    if (result >= 0) {
      sent += static_cast<int>(result);
      // A blocking stream send returns only when everything is on its way.
      if (entry->non_blocking || entry->type == SocketType::kDatagram || sent == length)
        return Succeed(sent);
      continue;
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN && entry->non_blocking) {
      entry->selection.write_enabled = true;  // FD_WRITE once there is room again
      return Fail(kWsaEwouldblock);
    }
    if (error == EAGAIN) {
      if (WaitReady(fd, POLLOUT, entry->send_timeout_ms)) continue;
      // On a time-out after a partial send, the bytes already sent count as success: 300 of 1000
      // sent, then a time-out, returns 300.
      return sent > 0 ? Succeed(sent) : Fail(kWsaEtimedout);
    }
    // Any other error after partial progress also returns the count sent; only a send that moved
    // nothing reports the error.
    return sent > 0 ? Succeed(sent) : FailTransfer(*entry, error);
  }
}

int PosixSockets::recv(SocketHandle socket, void* buffer, int length, int flags) {
  Entry* entry = Usable(socket);
  if (entry == nullptr) return kSocketError;
  if (length < 0 || (buffer == nullptr && length > 0)) return Fail(kWsaEfault);
  int system_flags = 0;
  if (!SystemFlags(flags, kMsgOob | kMsgPeek, system_flags)) return Fail(kWsaEopnotsupp);
  // Every receive, successful or not, lets FD_READ come again.
  entry->selection.read_enabled = true;
  if (entry->receive_shut) return Fail(kWsaEshutdown);
  if (entry->broken_error != 0) return Fail(entry->broken_error);
  const bool datagram = entry->type == SocketType::kDatagram;
  // MSG_TRUNC makes the system tell the datagram's whole length.
  system_flags |= MSG_DONTWAIT | (datagram ? MSG_TRUNC : 0);

  const int fd = entry->descriptor.get();
  while (true) {
    std::uint32_t destination = 0;
    // A socket with an interface filter uses recvmsg, to learn each datagram's destination.
    const ssize_t result =
        entry->bound_address != 0
            ? ReceiveWithDestination(fd, buffer, length, system_flags, destination)
            : ::recv(fd, buffer, length, system_flags);
    // The accepted destinations are the bound address, the limited broadcast, and the interface's
    // broadcast address when it has one.
    if (result >= 0 && entry->bound_address != 0 && destination != entry->bound_address &&
        destination != htonl(INADDR_BROADCAST) &&
        (entry->interface_broadcast == 0 || destination != entry->interface_broadcast)) {
      // Sent to another address of the interface: not for this socket. A peek leaves it.
      if ((system_flags & MSG_PEEK) != 0) ::recv(fd, nullptr, 0, MSG_DONTWAIT | MSG_TRUNC);
      continue;
    }
    if (result >= 0) {
      // With MSG_TRUNC the result is the datagram's full size, so a 1500-byte datagram read into
      // 512 bytes fails with the message-size code.
      if (datagram && result > length) return Fail(kWsaEmsgsize);
      return Succeed(static_cast<int>(result));
    }
    const int error = errno;
    if (error == EINTR) continue;
    // read_enabled was already set above, so FD_READ comes again when data arrives.
    if (error == EAGAIN && entry->non_blocking) return Fail(kWsaEwouldblock);
    if (error == EAGAIN) {
      if (WaitReady(fd, POLLIN, entry->receive_timeout_ms)) continue;
      // A blocking receive waits for input up to the receive time-out, where 0 means without
      // limit.
      return Fail(kWsaEtimedout);
    }
    return FailTransfer(*entry, error);
  }
}

int PosixSockets::shutdown(SocketHandle socket, ShutdownHow how) {
  Entry* entry = Usable(socket);
  if (entry == nullptr) return kSocketError;
  int system_how = 0;
  switch (how) {
    case ShutdownHow::kReceive:
      system_how = SHUT_RD;
      break;
    case ShutdownHow::kSend:
      system_how = SHUT_WR;
      break;
    case ShutdownHow::kBoth:
      system_how = SHUT_RDWR;
      break;
    default:
      return Fail(kWsaEinval);
  }
  // An unconnected datagram socket is shut down all the same; Linux just says ENOTCONN.
  if (::shutdown(entry->descriptor.get(), system_how) != 0 &&
      !(errno == ENOTCONN && entry->type == SocketType::kDatagram))
    return FailErrno();
  // Shutdown state is recorded only after the system call succeeds or is excused, and send and
  // recv check it before touching the descriptor.
  if (how != ShutdownHow::kSend) entry->receive_shut = true;
  if (how != ShutdownHow::kReceive) entry->send_shut = true;
  return Succeed();
}

int PosixSockets::closesocket(SocketHandle socket) {
  if (Usable(socket) == nullptr) return kSocketError;
  // Erasing the entry closes the descriptor. A notification still due in the current Dispatch
  // batch is then skipped, because the handle is gone.
  sockets_.erase(socket);
  return Succeed();
}

}  // namespace olma
