#pragma once

#include <poll.h>

#include <chrono>
#include <optional>
#include <vector>

#include "sim_log.h"

namespace hostsim {

using SteadyTime = std::chrono::steady_clock::time_point;

// One side of the simulated host (a server on one port) that the main loop waits on.
class SimService {
 public:
  virtual ~SimService() = default;
  // Adds the descriptors this service waits on.
  virtual void AddWaits(std::vector<pollfd>& waits) = 0;
  // Acts on what the wait reported for its own descriptors and on what has come due.
  virtual void Serve(const std::vector<pollfd>& ready, SteadyTime now) = 0;
  // When something falls due without any descriptor becoming ready.
  virtual std::optional<SteadyTime> NextDue() const = 0;
};

// Serves until the end time, when one is given, or until SIGINT or SIGTERM. Returns the
// exit status.
int RunServices(const std::vector<SimService*>& services, std::optional<SteadyTime> end,
                SimLog& log);

}  // namespace hostsim
