#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/clock.h"
#include "platform/toolkit.h"

namespace olma {

// When the timers of the loaded forms are due; every toolkit runs them the same way. A
// timer's first tick comes one interval after an event round first sees it enabled.
class FormTimers {
 public:
  explicit FormTimers(Clock& clock) : clock_(clock) {}

  // Runs the Tick of every due timer; each tick's next time is set before any tick runs,
  // because a tick may run event rounds itself.
  void RunDue(const std::vector<Form*>& forms);
  // Milliseconds until the next tick is due; -1 when no timer runs.
  int MsUntilNext(const std::vector<Form*>& forms) const;
  // A closed form's timers stop.
  void Stop(Form& form);

 private:
  Clock& clock_;
  std::map<const Timer*, std::int64_t> due_;
};

}  // namespace olma
