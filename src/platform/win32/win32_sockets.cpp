/*
 * Puts the Sockets interface onto Windows Sockets, converting the launcher's handles, addresses
 * and enums to the native ones by casts and copies. Nearly every call passes its native result
 * through Outcome, which records the error for WSAGetLastError and maps SOCKET_ERROR to
 * kSocketError, while Fail records a chosen code. WSAStartup and WSACleanup keep a count of held
 * starts that the destructor gives back. gethostbyname answers only for this computer and builds
 * its entry in member storage, valid until the next call.
 */
#include "platform/win32/win32_sockets.h"

#include <winsock2.h>
// After winsock2.h, so that windows.h does not bring in the old sockets header.
#include "platform/win32/win32_api.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace olma {
namespace {

// Port and address are copied unchanged, so SocketAddress must already hold them in network byte
// order.
sockaddr_in ToSockaddr(const SocketAddress& address) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = address.port;
  result.sin_addr.s_addr = address.address;
  return result;
}

SOCKET Native(SocketHandle socket) {
  return static_cast<SOCKET>(socket);
}

// Both texts must have the same length, and each pair of characters is compared after lowering, so
// "Host" matches "HOST" but not "Hosts".
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Any address whose first byte is 127 counts as loopback.
bool IsLoopback(const char* address) {
  return static_cast<unsigned char>(address[0]) == 127;
}

}  // namespace

int Win32Sockets::Outcome(int result) {
  last_error_ = result == SOCKET_ERROR ? ::WSAGetLastError() : 0;
  return result == SOCKET_ERROR ? kSocketError : result;
}

int Win32Sockets::Fail(int code) {
  last_error_ = code;
  return kSocketError;
}

// Calls WSACleanup once per start still counted: two starts and one cleanup leave one more call
// here.
Win32Sockets::~Win32Sockets() {
  for (; starts_ > 0; --starts_) ::WSACleanup();
}

// Unlike the other calls, a failure comes back as the return value, with data, the start count and
// the last error untouched.
int Win32Sockets::WSAStartup(std::uint16_t version_requested, WsaData& data) {
  WSADATA native{};
  const int result = ::WSAStartup(version_requested, &native);
  if (result != 0) return result;
  data.version = native.wVersion;
  data.high_version = native.wHighVersion;
  data.description = native.szDescription;
  data.system_status = native.szSystemStatus;
  data.max_sockets = native.iMaxSockets;
  data.max_udp_datagram = native.iMaxUdpDg;
  ++starts_;
  last_error_ = 0;
  return 0;
}

int Win32Sockets::WSACleanup() {
  const int result = Outcome(::WSACleanup());
  // The count drops only on success and never below zero.
  if (result == 0 && starts_ > 0) --starts_;
  return result;
}

int Win32Sockets::WSACancelBlockingCall() {
  // Windows Sockets 2 has no blocking hook, so there is never a call to cancel.
  return Fail(kWsaEinval);
}

int Win32Sockets::WSAAsyncSelect(SocketHandle socket, WindowHandle window, std::uint32_t message,
                                 long events) {
  // Windows refuses a handle that names no window (WSAEINVAL); Wine does not check it.
  if (!IsWindow(reinterpret_cast<HWND>(window))) return Fail(kWsaEinval);
  return Outcome(::WSAAsyncSelect(Native(socket), reinterpret_cast<HWND>(window), message, events));
}

std::uint32_t Win32Sockets::inet_addr(std::string_view text) {
  // The system call needs a NUL-terminated copy, so anything after an embedded NUL is ignored.
  const std::string terminated(text.substr(0, text.find('\0')));
  return ::inet_addr(terminated.c_str());
}

int Win32Sockets::gethostname(char* name, int name_length) {
  return Outcome(::gethostname(name, name_length));
}

const HostEntry* Win32Sockets::gethostbyname(const std::string& name, std::size_t max_addresses) {
  char own[256] = {};
  // The buffer is zeroed and passed one byte short, so the name always ends in NUL.
  if (Outcome(::gethostname(own, sizeof own - 1)) != 0) return nullptr;
  // No name service is asked: only the computer itself is known.
  if (!name.empty() && !EqualsIgnoringCase(name, own)) {
    // Reached only for a non-empty name that differs; an empty name stands for this computer.
    Fail(kWsaHostNotFound);
    return nullptr;
  }
  const hostent* entry = ::gethostbyname(own);
  if (entry == nullptr) {
    Fail(::WSAGetLastError());
    return nullptr;
  }
  host_addresses_.clear();
  // Entries other than four-byte IPv4 addresses add nothing.
  if (entry->h_addrtype == AF_INET && entry->h_length == 4) {
    for (char** address = entry->h_addr_list; *address != nullptr; ++address) {
      // The limit is checked before loopback is skipped, so it counts only kept addresses: with
      // one loopback entry, three others and max_addresses 2, the first two others are kept;
      // max_addresses 0 keeps none and ends in WSANO_DATA.
      if (host_addresses_.size() == max_addresses) break;
      if (IsLoopback(*address)) continue;
      std::array<char, 4> bytes;
      std::memcpy(bytes.data(), *address, 4);
      host_addresses_.push_back(bytes);
    }
  }
  if (host_addresses_.empty()) {
    Fail(kWsaNoData);
    return nullptr;
  }
  // Built only after host_addresses_ is complete, since growing that vector could move the bytes
  // these pointers name; the list ends with a null pointer as hostent's does.
  host_address_list_.clear();
  for (const auto& bytes : host_addresses_) host_address_list_.push_back(bytes.data());
  host_address_list_.push_back(nullptr);
  // Type 2 and length 4 are those of AF_INET addresses.
  host_entry_ = HostEntry{own, 2, 4, host_address_list_.data()};
  last_error_ = 0;
  return &host_entry_;
}

SocketHandle Win32Sockets::socket(AddressFamily family, SocketType type, SocketProtocol protocol) {
  const SOCKET created =
      ::socket(static_cast<int>(family), static_cast<int>(type), static_cast<int>(protocol));
  // socket reports failure as INVALID_SOCKET, not SOCKET_ERROR, so Outcome cannot map it.
  if (created == INVALID_SOCKET) {
    last_error_ = ::WSAGetLastError();
    return kInvalidSocket;
  }
  last_error_ = 0;
  return static_cast<SocketHandle>(created);
}

int Win32Sockets::bind(SocketHandle socket, const SocketAddress& address) {
  const sockaddr_in native = ToSockaddr(address);
  return Outcome(::bind(Native(socket), reinterpret_cast<const sockaddr*>(&native), sizeof native));
}

int Win32Sockets::connect(SocketHandle socket, const SocketAddress& address) {
  const sockaddr_in native = ToSockaddr(address);
  return Outcome(
      ::connect(Native(socket), reinterpret_cast<const sockaddr*>(&native), sizeof native));
}

int Win32Sockets::setsockopt(SocketHandle socket, SocketLevel level, SocketOption option,
                             const void* value, int length) {
  return Outcome(::setsockopt(Native(socket), static_cast<int>(level), static_cast<int>(option),
                              static_cast<const char*>(value), length));
}

int Win32Sockets::getsockopt(SocketHandle socket, SocketLevel level, SocketOption option,
                             void* value, int* length) {
  return Outcome(::getsockopt(Native(socket), static_cast<int>(level), static_cast<int>(option),
                              static_cast<char*>(value), length));
}

int Win32Sockets::send(SocketHandle socket, const void* data, int length, int flags) {
  return Outcome(::send(Native(socket), static_cast<const char*>(data), length, flags));
}

int Win32Sockets::recv(SocketHandle socket, void* buffer, int length, int flags) {
  return Outcome(::recv(Native(socket), static_cast<char*>(buffer), length, flags));
}

int Win32Sockets::shutdown(SocketHandle socket, ShutdownHow how) {
  return Outcome(::shutdown(Native(socket), static_cast<int>(how)));
}

int Win32Sockets::closesocket(SocketHandle socket) {
  return Outcome(::closesocket(Native(socket)));
}

}  // namespace olma
