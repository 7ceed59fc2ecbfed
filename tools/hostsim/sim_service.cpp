/*
 * Runs the services in one poll loop until a deadline or SIGINT or SIGTERM. Each round rebuilds
 * the wait list with the signal descriptor first, lets every service add its descriptors and
 * report its next due time, waits until the earliest of these, then hands the results and a fresh
 * time to every service, which picks out its own descriptors.
 */
#include "sim_service.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace hostsim {
namespace {

// The signals that end the host arrive as a readable descriptor, so the wait sees them.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&mask_);
    sigaddset(&mask_, SIGINT);
    sigaddset(&mask_, SIGTERM);
    // The signals are blocked before signalfd so that they queue for the descriptor instead of
    // ending the process at once.
    sigprocmask(SIG_BLOCK, &mask_, nullptr);
    fd_ = signalfd(-1, &mask_, SFD_CLOEXEC | SFD_NONBLOCK);
  }
  ~StopSignals() {
    if (fd_ >= 0) close(fd_);
    sigprocmask(SIG_UNBLOCK, &mask_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  int fd() const { return fd_; }

 private:
  sigset_t mask_;
  int fd_ = -1;
};

int MsUntil(SteadyTime when, SteadyTime now) {
  // Rounds up so poll never wakes just before the due time and spins: 2.3 ms left gives 3, and a
  // past time gives 0.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

}  // namespace

int RunServices(const std::vector<SimService*>& services, std::optional<SteadyTime> end,
                SimLog& log) {
  StopSignals signals;
  if (signals.fd() < 0) {
    log.Line("cannot watch for signals");
    return 1;
  }
  while (true) {
    const SteadyTime now = std::chrono::steady_clock::now();
    if (end && now >= *end) {
      log.Line("ending: the time given is up");
      return 0;
    }
    std::optional<SteadyTime> wake = end;
    std::vector<pollfd> waits{{signals.fd(), POLLIN, 0}};
    for (SimService* service : services) {
      service->AddWaits(waits);
      const auto due = service->NextDue();
      if (due && (!wake || *due < *wake)) wake = due;
    }
    const int timeout = wake ? MsUntil(*wake, now) : -1;
    // An interrupted wait is not fatal; the round goes on with no events reported.
    if (poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR) {
      log.Line("waiting failed");
      return 1;
    }
    if (waits[0].revents != 0) {
      log.Line("ending: stopped by a signal");
      return 0;
    }
    const SteadyTime after = std::chrono::steady_clock::now();
    for (SimService* service : services) service->Serve(waits, after);
  }
}

}  // namespace hostsim
