/*
 * Runs a background thread that passes one client connection through to a host. The thread waits
 * on its own loopback port, accepts the first client, closes the listener at once and connects to
 * the host. Bytes from the client go straight to the host. Bytes from the host go straight back,
 * or, with hold_answers, into held_. PassReleased forwards held bytes up to the count Release has
 * allowed. Release runs on the test's thread and waits on passed_on_ until the relay thread has
 * sent that much. mutex_ guards held_ and both counters, and stop_ ends the loop, which the
 * destructor joins.
 */
#include "net/one_connection_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace olma::testing {
namespace {

// Every wait is bounded so that stop_ is seen within 50 ms.
constexpr int kPollMs = 50;

Fd ConnectToLoopback(std::uint16_t port) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On a failed connect the Fd is reset, and Run checks for that before relaying.
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fd.reset();
  return fd;
}

// send may take only part of the data, so it loops. MSG_NOSIGNAL turns a closed peer into an error
// return instead of SIGPIPE.
bool SendAll(int to, const char* data, std::size_t size) {
  for (std::size_t sent = 0; sent < size;) {
    const ssize_t now = ::send(to, data + sent, size - sent, MSG_NOSIGNAL);
    if (now <= 0) return false;
    sent += static_cast<std::size_t>(now);
  }
  return true;
}

// Moves what has come on one side to the other, or to the held bytes; false when that side
// has ended.
bool Pass(int from, int to, std::string* held = nullptr) {
  char chunk[4096];
  const ssize_t got = ::recv(from, chunk, sizeof chunk, 0);
  // Zero bytes (orderly close) or an error both count as that side having ended.
  if (got <= 0) return false;
  if (held == nullptr) return SendAll(to, chunk, static_cast<std::size_t>(got));
  // Callers that pass held must hold mutex_, because Release and PassReleased read the same
  // string.
  held->append(chunk, static_cast<std::size_t>(got));
  return true;
}

}  // namespace

// The listener fills port_ before the thread starts; thread_ is declared last, so Run sees the
// listener and flag ready.
OneConnectionRelay::OneConnectionRelay(std::uint16_t host_port, bool hold_answers)
    : listener_(ListenOnLoopback(port_)),
      hold_answers_(hold_answers),
      thread_([this, host_port] { Run(host_port); }) {}

OneConnectionRelay::~OneConnectionRelay() {
  // The loops check stop_ every poll interval, so the join ends within about 50 ms.
  stop_ = true;
  thread_.join();
}

bool OneConnectionRelay::Release(std::size_t count) {
  std::unique_lock lock(mutex_);
  // released_ is cumulative: two calls of 134 each give a target of 268 bytes passed on in total.
  released_ += count;
  const std::size_t target = released_;
  return passed_on_.wait_for(lock, std::chrono::seconds(10), [&] { return passed_ >= target; });
}

bool OneConnectionRelay::PassReleased(int client) {
  std::lock_guard lock(mutex_);
  // Bounded by both the allowance and what has come. Example: 134 released, 0 passed and 60 held
  // sends 60 now, the rest later.
  const std::size_t count = std::min(released_ - passed_, held_.size());
  if (count == 0) return true;
  if (!SendAll(client, held_.data(), count)) return false;
  held_.erase(0, count);
  passed_ += count;
  passed_on_.notify_all();
  return true;
}

void OneConnectionRelay::Run(std::uint16_t host_port) {
  // One 30 second deadline covers both the wait for a client and the relaying.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pollfd waiting{listener_.get(), POLLIN, 0};
  while (!stop_ && ::poll(&waiting, 1, kPollMs) == 0) {
    if (std::chrono::steady_clock::now() >= give_up) return;
  }
  if (stop_) return;
  const Fd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  // From here on a connection to the port is refused.
  listener_.reset();
  const Fd host = ConnectToLoopback(host_port);
  // If either side failed, the thread ends and both descriptors close.
  if (client.get() < 0 || host.get() < 0) return;

  pollfd sides[2] = {{client.get(), POLLIN, 0}, {host.get(), POLLIN, 0}};
  while (!stop_ && std::chrono::steady_clock::now() < give_up) {
    if (::poll(sides, 2, kPollMs) > 0) {
      if (sides[0].revents != 0 && !Pass(client.get(), host.get())) return;
      if (sides[1].revents != 0 && !hold_answers_ && !Pass(host.get(), client.get())) return;
      if (sides[1].revents != 0 && hold_answers_) {
        std::lock_guard lock(mutex_);
        if (!Pass(host.get(), client.get(), &held_)) return;
      }
    }
    // Runs on each turn, even after a poll timeout, so bytes that were held before Release are
    // sent within one interval.
    if (hold_answers_ && !PassReleased(client.get())) return;
  }
}

}  // namespace olma::testing
