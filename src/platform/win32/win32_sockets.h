#pragma once

#include <array>
#include <vector>

#include "platform/sockets.h"

namespace olma {

// Windows Sockets itself. Socket handles are the system's; notifications of asynchronous
// selection go as window messages straight to the form's window, whose toolkit hands them
// to the form's Message handler. The last error is kept per object and set to 0 by every
// call that succeeds, so that the system's other calls in between cannot change it.
class Win32Sockets : public Sockets {
 public:
  Win32Sockets() = default;
  // Gives back the starts it still holds: the system counts them for the whole process.
  ~Win32Sockets() override;
  Win32Sockets(const Win32Sockets&) = delete;
  Win32Sockets& operator=(const Win32Sockets&) = delete;

  int WSAStartup(std::uint16_t version_requested, WsaData& data) override;
  int WSACleanup() override;
  int WSAGetLastError() override { return last_error_; }
  bool WSAIsBlocking() override { return false; }
  int WSACancelBlockingCall() override;
  int WSAAsyncSelect(SocketHandle socket, WindowHandle window, std::uint32_t message,
                     long events) override;

  std::uint32_t inet_addr(std::string_view text) override;
  int gethostname(char* name, int name_length) override;
  const HostEntry* gethostbyname(const std::string& name, std::size_t max_addresses) override;

  SocketHandle socket(AddressFamily family, SocketType type, SocketProtocol protocol) override;
  int bind(SocketHandle socket, const SocketAddress& address) override;
  int connect(SocketHandle socket, const SocketAddress& address) override;
  int setsockopt(SocketHandle socket, SocketLevel level, SocketOption option, const void* value,
                 int length) override;
  int getsockopt(SocketHandle socket, SocketLevel level, SocketOption option, void* value,
                 int* length) override;
  int send(SocketHandle socket, const void* data, int length, int flags) override;
  int recv(SocketHandle socket, void* buffer, int length, int flags) override;
  int shutdown(SocketHandle socket, ShutdownHow how) override;
  int closesocket(SocketHandle socket) override;

 private:
  // The result of a call whose failure is kSocketError, with the last error taken.
  int Outcome(int result);
  int Fail(int code);

  int last_error_ = 0;
  int starts_ = 0;
  // What gethostbyname's entry points into.
  std::vector<std::array<char, 4>> host_addresses_;
  std::vector<const char*> host_address_list_;
  HostEntry host_entry_;
};

}  // namespace olma
