#include "net/one_connection_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace olma::testing {
namespace {

constexpr int kPollMs = 50;

Fd ConnectToLoopback(std::uint16_t port) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fd.reset();
  return fd;
}

// Moves what has come on one side to the other; false when that side has ended.
bool Pass(int from, int to) {
  char chunk[4096];
  const ssize_t got = ::recv(from, chunk, sizeof chunk, 0);
  if (got <= 0) return false;
  for (ssize_t sent = 0; sent < got;) {
    const ssize_t now =
        ::send(to, chunk + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
    if (now <= 0) return false;
    sent += now;
  }
  return true;
}

}  // namespace

OneConnectionRelay::OneConnectionRelay(std::uint16_t host_port)
    : listener_(ListenOnLoopback(port_)), thread_([this, host_port] { Run(host_port); }) {}

OneConnectionRelay::~OneConnectionRelay() {
  stop_ = true;
  thread_.join();
}

void OneConnectionRelay::Run(std::uint16_t host_port) {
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
  if (client.get() < 0 || host.get() < 0) return;

  pollfd sides[2] = {{client.get(), POLLIN, 0}, {host.get(), POLLIN, 0}};
  while (!stop_ && std::chrono::steady_clock::now() < give_up) {
    if (::poll(sides, 2, kPollMs) <= 0) continue;
    if (sides[0].revents != 0 && !Pass(client.get(), host.get())) return;
    if (sides[1].revents != 0 && !Pass(host.get(), client.get())) return;
  }
}

}  // namespace olma::testing
