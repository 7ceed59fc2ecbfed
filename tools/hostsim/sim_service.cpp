#include "sim_service.h"

#include <algorithm>
#include <climits>

namespace hostsim {
namespace {

int MsUntil(SteadyTime when, SteadyTime now) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

}  // namespace

int RunServices(const std::vector<SimService*>& services, std::optional<SteadyTime> end,
                SimLog& log) {
  StopRequest stop;
  if (!stop.ready()) {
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
    std::vector<pollfd> waits;
    for (SimService* service : services) {
      service->AddWaits(waits);
      const auto due = service->NextDue();
      if (due && (!wake || *due < *wake)) wake = due;
    }
    const int timeout = wake ? MsUntil(*wake, now) : -1;
    if (!stop.Wait(waits, timeout)) {
      log.Line("waiting failed");
      return 1;
    }
    if (stop.Requested()) {
      log.Line("ending: stopped by a signal");
      return 0;
    }
    const SteadyTime after = std::chrono::steady_clock::now();
    for (SimService* service : services) service->Serve(waits, after);
  }
}

}  // namespace hostsim
