/*
 * A headless system for POSIX. There are no windows, so form handles are counter values and
 * pumping does nothing. Waiting is one poll over the descriptors the event sources listed, plus
 * the input descriptor when asked. ReadInput appends raw bytes from that descriptor to the
 * caller's buffer.
 */
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/headless/headless_system.h"

namespace olma {
namespace {

// Linux has no window messages: form handles are numbers of our own, and messages reach
// the forms only through the toolkit's DeliverMessage.
class PosixHeadlessSystem : public HeadlessSystem {
 public:
  explicit PosixHeadlessSystem(int input_fd) : input_fd_(input_fd) {}

  // Handles count up from 0x100 and are never reused, so releasing one has nothing to do.
  WindowHandle NewFormHandle() override { return next_handle_++; }
  void ReleaseFormHandle(WindowHandle) override {}
  void PumpMessages() override {}

  bool Wait(const WaitList& waits, bool watch_input, int timeout_ms) override {
    std::vector<pollfd> fds;
    for (int fd : waits.readable) fds.push_back({fd, POLLIN, 0});
    for (int fd : waits.writable) fds.push_back({fd, POLLOUT, 0});
    if (watch_input) fds.push_back({input_fd_, POLLIN, 0});
    // Which descriptors are ready is not reported; callers find out by dispatching. An interrupted
    // poll counts as an ordinary wake-up.
    return poll(fds.data(), fds.size(), timeout_ms) >= 0 || errno == EINTR;
  }

  InputRead ReadInput(std::string& buffer, bool block) override {
    while (true) {
      if (!block) {
        pollfd fd{input_fd_, POLLIN, 0};
        // In non-blocking mode this only checks readiness. A ready descriptor then gets one read,
        // which may return fewer than 256 bytes.
        if (poll(&fd, 1, 0) <= 0) return InputRead::kNothingYet;
      }
      char chunk[256];
      const ssize_t got = read(input_fd_, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return InputRead::kClosed;
      buffer.append(chunk, static_cast<std::size_t>(got));
      return InputRead::kData;
    }
  }

 private:
  int input_fd_;
  WindowHandle next_handle_ = 0x100;
};

}  // namespace

std::unique_ptr<HeadlessSystem> MakeHeadlessSystem(MessageSink&, int input_fd) {
  return std::make_unique<PosixHeadlessSystem>(input_fd);
}

}  // namespace olma
