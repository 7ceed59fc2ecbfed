#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "sim_options.h"
#include "sim_service.h"

namespace hostsim {

// The host's TCP side: answers every status request on every connection, misbehaving as
// the fault mode says.
class TcpStatusServer : public SimService {
 public:
  TcpStatusServer(TcpOptions options, SimLog& log) : options_(std::move(options)), log_(log) {}
  ~TcpStatusServer() override;
  TcpStatusServer(const TcpStatusServer&) = delete;
  TcpStatusServer& operator=(const TcpStatusServer&) = delete;

  // Binds and listens; false with the reason.
  bool Listen(std::string& error);
  // The port listened on (the one the system chose for port 0).
  std::uint16_t port() const { return port_; }

  void AddWaits(std::vector<pollfd>& waits) override;
  void Serve(const std::vector<pollfd>& ready, SteadyTime now) override;
  std::optional<SteadyTime> NextDue() const override;

 private:
  // Bytes that go out once they are due, with the log line that says so.
  struct Late {
    SteadyTime due;
    std::string bytes;
    std::string what;
  };
  struct Connection {
    std::string peer;
    std::string received;  // the part of a request that has come so far
    std::string outgoing;
    std::deque<Late> late;  // in the order they fall due
  };

  void Accept();
  // False when the connection has ended.
  bool Receive(SocketFd fd, Connection& connection, SteadyTime now);
  bool HandleRequest(SocketFd fd, Connection& connection, SteadyTime now);
  void QueueAnswer(Connection& connection);
  bool Flush(SocketFd fd, Connection& connection);
  void Close(SocketFd fd, std::string_view why);

  TcpOptions options_;
  SimLog& log_;
  SocketFd listener_ = kNoSocket;
  std::uint16_t port_ = 0;
  std::map<SocketFd, Connection> connections_;
};

}  // namespace hostsim
