#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "platform/sockets.h"

namespace olma::testing {

// Passes every call on to the real sockets, notes the sockets made, and lets a test make
// WSAStartup fail or fix what WSAGetLastError reports. It reaches loopback only.
class ProbeSockets : public Sockets {
 public:
  explicit ProbeSockets(Sockets& real) : real_(real) {}

  int sockets_made = 0;
  SocketHandle last_made = kInvalidSocket;
  std::optional<int> startup_failure;
  std::optional<int> last_error;

  int WSAStartup(std::uint16_t version, WsaData& data) override {
    return startup_failure ? *startup_failure : real_.WSAStartup(version, data);
  }
  int WSACleanup() override { return real_.WSACleanup(); }
  int WSAGetLastError() override { return last_error ? *last_error : real_.WSAGetLastError(); }
  bool WSAIsBlocking() override { return real_.WSAIsBlocking(); }
  int WSACancelBlockingCall() override { return real_.WSACancelBlockingCall(); }
  int WSAAsyncSelect(SocketHandle socket, WindowHandle window, std::uint32_t message,
                     long events) override {
    return real_.WSAAsyncSelect(socket, window, message, events);
  }
  std::uint32_t inet_addr(std::string_view text) override { return real_.inet_addr(text); }
  int gethostname(char* name, int length) override { return real_.gethostname(name, length); }
  const HostEntry* gethostbyname(const std::string& name, std::size_t max_addresses) override {
    return real_.gethostbyname(name, max_addresses);
  }
  SocketHandle socket(AddressFamily family, SocketType type, SocketProtocol protocol) override {
    ++sockets_made;
    last_made = real_.socket(family, type, protocol);
    return last_made;
  }
  int bind(SocketHandle socket, const SocketAddress& address) override {
    return real_.bind(socket, address);
  }
  // A test in the machine's own network reaches loopback only: no broadcast (searching
  // belongs in the namespace tests), no other address. Anything else fails the test and
  // goes nowhere.
  int connect(SocketHandle socket, const SocketAddress& address) override {
    std::uint8_t numbers[4];
    std::memcpy(numbers, &address.address, sizeof numbers);  // network order
    if (numbers[0] != 127) {
      ADD_FAILURE() << "a test outside a network namespace tried to reach beyond loopback";
      last_error = 10013;
      return kSocketError;
    }
    return real_.connect(socket, address);
  }
  int setsockopt(SocketHandle socket, SocketLevel level, SocketOption option, const void* value,
                 int length) override {
    return real_.setsockopt(socket, level, option, value, length);
  }
  int getsockopt(SocketHandle socket, SocketLevel level, SocketOption option, void* value,
                 int* length) override {
    return real_.getsockopt(socket, level, option, value, length);
  }
  int send(SocketHandle socket, const void* data, int length, int flags) override {
    return real_.send(socket, data, length, flags);
  }
  int recv(SocketHandle socket, void* buffer, int length, int flags) override {
    return real_.recv(socket, buffer, length, flags);
  }
  int shutdown(SocketHandle socket, ShutdownHow how) override {
    return real_.shutdown(socket, how);
  }
  int closesocket(SocketHandle socket) override { return real_.closesocket(socket); }

 private:
  Sockets& real_;
};

}  // namespace olma::testing
