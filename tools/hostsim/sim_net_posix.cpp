#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim_net.h"

namespace hostsim {
namespace {

sigset_t StopSignals() {
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGINT);
  sigaddset(&mask, SIGTERM);
  return mask;
}

}  // namespace

NetLibrary::NetLibrary() : ready_(true) {}
NetLibrary::~NetLibrary() = default;

SocketFd OpenSocket(int type) {
  return socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

SocketFd AcceptConnection(SocketFd listener) {
  return accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

void CloseSocket(SocketFd socket) {
  close(socket);
}

bool LastCallWouldBlock() {
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

bool LastCallInterrupted() {
  return errno == EINTR;
}

std::string LastSocketError() {
  return std::strerror(errno);
}

// The signals that end the host arrive as a readable descriptor, so the wait sees them.
StopRequest::StopRequest() {
  const sigset_t mask = StopSignals();
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  fd_ = signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
}

StopRequest::~StopRequest() {
  if (fd_ >= 0) close(fd_);
  const sigset_t mask = StopSignals();
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
}

bool StopRequest::ready() const {
  return fd_ >= 0;
}

bool StopRequest::Wait(std::vector<pollfd>& waits, int timeout_ms) {
  waits.push_back({fd_, POLLIN, 0});
  const int result = poll(waits.data(), waits.size(), timeout_ms);
  requested_ = waits.back().revents != 0;
  waits.pop_back();
  // Taken from the descriptor: a signal left pending would end the host the moment it is
  // unblocked again, before it exits and without its exit status.
  signalfd_siginfo info;
  while (requested_ && read(fd_, &info, sizeof info) == sizeof info) {
  }
  return result >= 0 || errno == EINTR;
}

bool StopRequest::Requested() const {
  return requested_;
}

}  // namespace hostsim
