/*
 * Answers the Windows Sockets calls of the discovery tests from scripted data. Most calls append a
 * line to calls, ask Failure whether this occurrence of the call is scripted to fail, and set the
 * last error through Error or Ok as a failed or good call does. A datagram moves only after a
 * send. send records the local address of the sending socket, and a later recv on a socket bound
 * to port 1911 at that address hands out the answer scripted for it once. Tests read calls,
 * start_count, requests_sent and the counting helpers afterwards.
 */
#pragma once

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sockets.h"

namespace olma::testing {

// Windows Sockets in memory for the broadcast exchange: nothing reaches any network. It
// lists the computer's addresses as told, logs every call, fails the calls it is told to
// fail, and lets the answer scripted for a local address arrive on the socket bound to that
// address's answer port once the request has gone out.
class ScriptedSockets : public Sockets {
 public:
  // Makes the nth call (1-based; 0 every call) of this name fail with the error.
  void Fail(const std::string& call, int error, int nth = 0) { failures_[{call, nth}] = error; }

  std::string host_name = "olma-pc";
  std::vector<std::array<std::uint8_t, 4>> own_addresses;
  std::map<std::string, std::string> answers;  // local address -> the datagram that comes back

  std::vector<std::string> calls;  // "name" or "name argument", in order
  // Good starts minus accepted cleanups; WSACleanup at zero is refused with kWsaNotinitialised, so
  // the count never drops below zero.
  int start_count = 0;
  std::size_t max_addresses_asked = 0;
  std::vector<std::string> requests_sent;

  int WSAStartup(std::uint16_t, WsaData& data) override {
    Log("WSAStartup");
    // A scripted failure is returned as the result itself, not through the last error, and does
    // not count as a start.
    if (const int error = Failure("WSAStartup")) return error;
    data = WsaData{kWinsockVersion22, kWinsockVersion22, "scripted", "Running", 0, 0};
    ++start_count;
    return 0;
  }
  int WSACleanup() override {
    Log("WSACleanup");
    if (start_count == 0) return Error(kWsaNotinitialised);
    --start_count;
    return Ok();
  }
  int WSAGetLastError() override { return last_error_; }
  bool WSAIsBlocking() override { return false; }
  int WSACancelBlockingCall() override { return Error(kWsaEinval); }
  int WSAAsyncSelect(SocketHandle socket, WindowHandle window, std::uint32_t,
                     long events) override {
    Log("WSAAsyncSelect " + Name(socket) + (events == 0 ? " off" : " on"));
    if (const int error = Failure("WSAAsyncSelect")) return Error(error);
    // Switching events on for window 0 is refused with kWsaEinval; switching them off succeeds
    // unless a failure is scripted.
    return window == 0 && events != 0 ? Error(kWsaEinval) : Ok();
  }
  std::uint32_t inet_addr(std::string_view text) override {
    std::array<std::uint8_t, 4> bytes{};
    unsigned a, b, c, d;
    if (std::sscanf(std::string(text).c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4) {
      return kInaddrNone;
    }
    bytes = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
             static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d)};
    std::uint32_t address;
    std::memcpy(&address, bytes.data(), 4);
    return address;
  }
  int gethostname(char* name, int length) override {
    Log("gethostname");
    if (const int error = Failure("gethostname")) return Error(error);
    // For a positive length, snprintf writes at most length - 1 characters and a closing zero.
    std::snprintf(name, length, "%s", host_name.c_str());
    return Ok();
  }
  const HostEntry* gethostbyname(const std::string& name, std::size_t max_addresses) override {
    Log("gethostbyname " + name);
    max_addresses_asked = max_addresses;
    if (const int error = Failure("gethostbyname")) {
      Error(error);
      return nullptr;
    }
    // The entry is rebuilt on each call. list_ points into the arrays of own_addresses and ends
    // with a null, so the returned entry stays good only until the next lookup or a change to
    // own_addresses.
    list_.clear();
    for (auto& address : own_addresses) list_.push_back(reinterpret_cast<char*>(address.data()));
    list_.push_back(nullptr);
    entry_ = HostEntry{host_name, 2, 4, list_.data()};
    Ok();
    return &entry_;
  }
  SocketHandle socket(AddressFamily, SocketType, SocketProtocol) override {
    if (const int error = Failure("socket")) {
      Log("socket failed");
      Error(error);
      return kInvalidSocket;
    }
    // Handles start at 0x100, so the first is 256 and Name shows it as s1. A failed creation logs
    // socket failed, which Count("socket") also counts.
    const SocketHandle handle = next_handle_++;
    Log("socket " + Name(handle));
    open_.insert(handle);
    Ok();
    return handle;
  }
  int bind(SocketHandle socket, const SocketAddress& address) override {
    Log("bind " + Name(socket) + " " + Text(address));
    if (const int error = Failure("bind")) return Error(error);
    // recv matches this address against answers and sent_from_.
    bound_[socket] = address;
    return Ok();
  }
  int connect(SocketHandle socket, const SocketAddress& address) override {
    Log("connect " + Name(socket) + " " + Text(address));
    if (const int error = Failure("connect")) return Error(error);
    return Ok();
  }
  int setsockopt(SocketHandle socket, SocketLevel, SocketOption option, const void*, int) override {
    const std::string what = option == SocketOption::kExclusiveAddrUse ? "exclusive"
                             : option == SocketOption::kBroadcast      ? "broadcast"
                                                                       : "other";
    Log("setsockopt " + Name(socket) + " " + what);
    // The option word is part of the failure key, so each option has its own occurrence count.
    if (const int error = Failure("setsockopt " + what)) return Error(error);
    return Ok();
  }
  int getsockopt(SocketHandle, SocketLevel, SocketOption, void*, int*) override {
    return Error(kWsaEnoprotoopt);
  }
  int send(SocketHandle socket, const void* data, int length, int flags) override {
    Log("send " + Name(socket) + (flags == kMsgDontRoute ? " dontroute" : ""));
    if (const int error = Failure("send")) return Error(error);
    requests_sent.emplace_back(static_cast<const char*>(data), length);
    // In the exchange both sockets are bound to the same local address, so recv on the receiving
    // socket finds that address here.
    if (bound_.count(socket)) sent_from_.insert(Dotted(bound_[socket].address));
    return Ok(length);
  }
  int recv(SocketHandle socket, void* buffer, int length, int) override {
    ++receives;
    if (shut_.count(socket)) return Error(kWsaEshutdown);
    // An answer goes only to a socket bound to port 1911, only after a send from its address, and
    // only once per address; every other case reports that nothing is waiting.
    const auto bound = bound_.find(socket);
    if (bound == bound_.end() || NetworkToHost16(bound->second.port) != 1911)
      return Error(kWsaEwouldblock);
    const std::string local = Dotted(bound->second.address);
    const auto answer = answers.find(local);
    if (answer == answers.end() || !sent_from_.count(local) || delivered_.count(local))
      return Error(kWsaEwouldblock);
    delivered_.insert(local);
    // The answer is already marked delivered, so one too long for the buffer is lost rather than
    // offered again.
    if (static_cast<int>(answer->second.size()) > length) return Error(kWsaEmsgsize);
    std::memcpy(buffer, answer->second.data(), answer->second.size());
    return Ok(static_cast<int>(answer->second.size()));
  }
  int shutdown(SocketHandle socket, ShutdownHow how) override {
    Log("shutdown " + Name(socket) + (how == ShutdownHow::kBoth ? " both" : " send"));
    // Only a full shutdown makes later receives fail with kWsaEshutdown.
    if (how == ShutdownHow::kBoth) shut_.insert(socket);
    return Ok();
  }
  int closesocket(SocketHandle socket) override {
    Log("closesocket " + Name(socket));
    // A second close, or a handle never made, gives kWsaEnotsock.
    if (!open_.erase(socket)) return Error(kWsaEnotsock);
    return Ok();
  }

  int receives = 0;
  std::size_t open_sockets() const { return open_.size(); }

  // How many logged calls begin with the text.
  int Count(const std::string& prefix) const {
    int count = 0;
    for (const std::string& call : calls) count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }
  // How many logged calls contain the text.
  int Mentions(const std::string& text) const {
    int count = 0;
    for (const std::string& call : calls) count += call.find(text) != std::string::npos ? 1 : 0;
    return count;
  }

 private:
  void Log(const std::string& call) { calls.push_back(call); }
  int Failure(const std::string& call) {
    // The occurrence is counted before the lookup, whether or not a failure is scripted. An entry
    // for exactly this occurrence wins over one for every occurrence, so Fail("bind", e, 2) passes
    // the first bind and fails the second.
    const int nth = ++call_counts_[call];
    for (const int key : {nth, 0}) {
      const auto found = failures_.find({call, key});
      if (found != failures_.end()) return found->second;
    }
    return 0;
  }
  int Error(int error) {
    // Keeps the code for WSAGetLastError and returns kSocketError, as a failed call does.
    last_error_ = error;
    return kSocketError;
  }
  int Ok(int result = 0) {
    last_error_ = 0;
    return result;
  }
  // s1, s2, ... in the order the sockets were made.
  static std::string Name(SocketHandle socket) { return "s" + std::to_string(socket - 0x100 + 1); }
  static std::string Dotted(std::uint32_t address) {
    std::array<std::uint8_t, 4> b;
    std::memcpy(b.data(), &address, 4);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
  }
  static std::string Text(const SocketAddress& address) {
    // The port is held in network order and turned back for the text.
    return Dotted(address.address) + ":" + std::to_string(NetworkToHost16(address.port));
  }

  // Keyed by call name and 1-based occurrence, with 0 for every occurrence.
  std::map<std::pair<std::string, int>, int> failures_;
  std::map<std::string, int> call_counts_;
  int last_error_ = 0;
  SocketHandle next_handle_ = 0x100;
  std::set<SocketHandle> open_;
  std::set<SocketHandle> shut_;
  std::map<SocketHandle, SocketAddress> bound_;
  // Local addresses a send went out from.
  std::set<std::string> sent_from_;
  // Local addresses whose answer was already handed out, whether it fit the buffer or not.
  std::set<std::string> delivered_;
  std::vector<char*> list_;
  HostEntry entry_;
};

}  // namespace olma::testing
