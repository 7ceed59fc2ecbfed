/*
 * Serves the simulated host's status requests over TCP. Listen binds the listening socket;
 * afterwards the main loop calls AddWaits, NextDue and Serve each round. Serve first moves delayed
 * bytes that are due into each connection's outgoing buffer, then accepts new connections and
 * reads ready ones, answering every complete 4-byte request as the fault mode says, and finally
 * flushes every outgoing buffer. A connection that ends is closed and removed from the map in the
 * same round, so the map holds only open descriptors.
 */
#include "tcp_status_server.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "status_answer.h"

namespace hostsim {
namespace {

std::string Hex32(std::uint32_t value) {
  char text[16];
  // "0x", eight hex digits and the terminator take 11 of the 16 bytes.
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// The split answer's first write carries 60 bytes and the second the remaining 74 of the 134.
constexpr std::size_t kSplitAt = 60;
constexpr std::chrono::milliseconds kSplitPause{100};

std::string PeerOf(SocketFd fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // "?" when the peer address cannot be read; the text assumes an IPv4 peer.
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

std::string Describe(const std::string& answer, const TcpOptions& options) {
  std::string text =
      "answering with " + std::to_string(answer.size()) + " bytes: code " +
      std::to_string(options.fault == AnswerFault::kForeignCode ? options.answer_code : 4) +
      ", status " + Hex32(options.status_word);
  if (options.fault == AnswerFault::kFlipBit) text += ", a foreign bit in check word 8";
  return text;
}

}  // namespace

TcpStatusServer::~TcpStatusServer() {
  for (const auto& [fd, connection] : connections_) CloseSocket(fd);
  if (listener_ != kNoSocket) CloseSocket(listener_);
}

bool TcpStatusServer::Listen(std::string& error) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options_.port);
  // This is where the --address text is checked to be IPv4.
  if (inet_pton(AF_INET, options_.address.c_str(), &address.sin_addr) != 1) {
    error = options_.address + " is no IPv4 address";
    return false;
  }
  listener_ = OpenSocket(SOCK_STREAM);
  const int on = 1;
  // SO_REUSEADDR lets a restarted simulator bind the port while old connections are still in
  // TIME_WAIT; the first failing step ends the chain and LastSocketError reports it.
  if (listener_ == kNoSocket ||
      setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
                 sizeof on) != 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0) {
    error = "cannot listen on " + options_.address + ":" + std::to_string(options_.port) + ": " +
            LastSocketError();
    return false;
  }
  socklen_t length = sizeof address;
  // For port 0 the system picks the port at bind, and reading it back is the only way to learn it.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  return true;
}

void TcpStatusServer::AddWaits(std::vector<pollfd>& waits) {
  waits.push_back({listener_, POLLIN, 0});
  for (const auto& [fd, connection] : connections_) {
    // POLLOUT is asked for only while bytes wait, since an idle socket is nearly always writable
    // and would wake poll at once every round.
    const short events = static_cast<short>(POLLIN | (connection.outgoing.empty() ? 0 : POLLOUT));
    waits.push_back({fd, events, 0});
  }
}

std::optional<SteadyTime> TcpStatusServer::NextDue() const {
  std::optional<SteadyTime> soonest;
  for (const auto& [fd, connection] : connections_) {
    // Only the front of each deque is looked at: one fault mode runs per process, so a
    // connection's delays are all equal and its entries fall due in the order they were queued.
    if (!connection.late.empty() && (!soonest || connection.late.front().due < *soonest)) {
      soonest = connection.late.front().due;
    }
  }
  return soonest;
}

void TcpStatusServer::Serve(const std::vector<pollfd>& ready, SteadyTime now) {
  for (auto& [fd, connection] : connections_) {
    // Due bytes join outgoing before the reads and the flush below, so they go out in this same
    // round.
    while (!connection.late.empty() && connection.late.front().due <= now) {
      log_.Line(connection.peer + ": " + connection.late.front().what);
      connection.outgoing += connection.late.front().bytes;
      connection.late.pop_front();
    }
  }
  for (const pollfd& entry : ready) {
    if (entry.revents == 0) continue;
    if (entry.fd == listener_) {
      Accept();
      continue;
    }
    // An ended connection goes at once: its number may come back with the next accept.
    const auto found = connections_.find(entry.fd);
    if (found != connections_.end() && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
        !Receive(entry.fd, found->second, now)) {
      connections_.erase(found);
    }
  }
  // Whatever was queued goes out now, as far as the connection takes it.
  for (auto it = connections_.begin(); it != connections_.end();) {
    // Flush returns false after closing the descriptor; erase returns the next element, so the
    // walk goes on.
    it = Flush(it->first, it->second) ? std::next(it) : connections_.erase(it);
  }
}

void TcpStatusServer::Accept() {
  // Takes connections until AcceptConnection reports none, so one readiness event serves every
  // pending connection.
  while (true) {
    const SocketFd fd = AcceptConnection(listener_);
    if (fd == kNoSocket) return;
    const std::string peer = PeerOf(fd);
    // These connections never enter the map, so no request is read from them.
    if (options_.fault == AnswerFault::kCloseAtOnce) {
      log_.Line("connection from " + peer + ": closing it at once");
      CloseSocket(fd);
      continue;
    }
    log_.Line("connection from " + peer);
    // operator[] creates the entry with empty buffers.
    connections_[fd].peer = peer;
  }
}

bool TcpStatusServer::Receive(SocketFd fd, Connection& connection, SteadyTime now) {
  char chunk[65536];
  const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
  // A read that would block is not an end; the connection stays.
  if (got < 0 && LastCallWouldBlock()) return true;
  if (got < 0) {
    Close(fd, connection.peer + ": receive failed: " + LastSocketError());
    return false;
  }
  if (got == 0) {
    Close(fd, connection.peer + ": closed by the peer");
    return false;
  }
  const std::string_view bytes(chunk, static_cast<std::size_t>(got));
  log_.Line("received " + std::to_string(got) + " bytes from " + connection.peer + ": " +
            HexBytes(bytes));
  connection.received += bytes;
  // Requests are cut into fixed 4-byte frames with no resynchronisation: after a stray byte, "00
  // 03 00 00 00" yields the frame "00 03 00 00", which is ignored, and "00" waits for more.
  while (connection.received.size() >= kStatusRequestSize) {
    const std::string request = connection.received.substr(0, kStatusRequestSize);
    connection.received.erase(0, kStatusRequestSize);
    if (request != kStatusRequest) {
      log_.Line(connection.peer + ": " + HexBytes(request) + " is no status request, ignored");
      continue;
    }
    // Only a reset ends the connection here; any bytes still in received are dropped with it.
    if (!HandleRequest(fd, connection, now)) return false;
  }
  return true;
}

bool TcpStatusServer::HandleRequest(SocketFd fd, Connection& connection, SteadyTime now) {
  switch (options_.fault) {
    case AnswerFault::kSilent:
      log_.Line(connection.peer + ": status request, not answering");
      return true;
    case AnswerFault::kLate: {
      log_.Line(connection.peer + ": status request, answering in " +
                std::to_string(options_.delay_ms) + " ms");
      const std::string answer = BuildStatusAnswer(options_);
      // The answer is built now from options that never change, and only its sending waits.
      connection.late.push_back(
          {now + std::chrono::milliseconds(options_.delay_ms), answer, Describe(answer, options_)});
      return true;
    }
    case AnswerFault::kSplit: {
      // Two writes far enough apart to arrive as two segments, well within the launcher's
      // 500 ms for an answer.
      const std::string answer = BuildStatusAnswer(options_);
      log_.Line(connection.peer + ": status request, " + Describe(answer, options_) +
                " in two writes " + std::to_string(kSplitPause.count()) + " ms apart");
      // The first part goes out with this round's flush; the rest is queued 100 ms later.
      connection.outgoing += answer.substr(0, kSplitAt);
      connection.late.push_back(
          {now + kSplitPause, answer.substr(kSplitAt),
           "the other " + std::to_string(answer.size() - kSplitAt) + " bytes of the answer"});
      return true;
    }
    case AnswerFault::kReset: {
      // A linger time of zero makes close send a reset instead of a normal end.
      const linger abort{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
      Close(fd, connection.peer + ": status request, resetting the connection");
      return false;
    }
    // Covers none, short, code, long and flip, whose differences lie in the answer bytes;
    // close-at-once connections never get here.
    default:
      log_.Line(connection.peer + ": status request");
      QueueAnswer(connection);
      return true;
  }
}

void TcpStatusServer::QueueAnswer(Connection& connection) {
  const std::string answer = BuildStatusAnswer(options_);
  log_.Line(connection.peer + ": " + Describe(answer, options_));
  connection.outgoing += answer;
}

bool TcpStatusServer::Flush(SocketFd fd, Connection& connection) {
  while (!connection.outgoing.empty()) {
    const ssize_t sent =
        send(fd, connection.outgoing.data(), connection.outgoing.size(), kSendFlags);
    // A full send buffer leaves the rest for a later round with POLLOUT.
    if (sent < 0 && LastCallWouldBlock()) return true;
    if (sent < 0) {
      Close(fd, connection.peer + ": send failed: " + LastSocketError());
      return false;
    }
    log_.Line("sent " + std::to_string(sent) + " bytes to " + connection.peer + ": " +
              HexBytes(std::string_view(connection.outgoing).substr(0, sent)));
    // A partial send drops only what went out: of 134 bytes with 60 sent, 74 remain.
    connection.outgoing.erase(0, static_cast<std::size_t>(sent));
  }
  return true;
}

// Closes only the descriptor; the caller must remove the map entry, which it does when it gets
// false.
void TcpStatusServer::Close(SocketFd fd, std::string_view why) {
  log_.Line(why);
  CloseSocket(fd);
}

}  // namespace hostsim
