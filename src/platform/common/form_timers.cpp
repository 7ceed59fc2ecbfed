/*
 * Keeps, for each enabled timer, the tick time at which it is next due, and runs the ticks of the
 * timers whose time has come.
 */
#include "platform/common/form_timers.h"

#include <algorithm>

namespace olma {

void FormTimers::RunDue(const std::vector<Form*>& forms) {
  const std::int64_t now = clock_.TickMs();
  std::vector<Timer*> due;
  for (Form* form : forms) {
    for (Timer* timer : form->timers) {
      // Dropping the entry means that a timer enabled again later starts a fresh interval.
      if (!timer->enabled || timer->interval_ms <= 0) {
        due_.erase(timer);
        continue;
      }
      // A timer seen for the first time only gets its due time and does not tick in this round. An
      // interval of 500 first seen at 1000 is due at 1500; checked at 1600 it ticks, and its next
      // due time is 2100, counted from now.
      auto [entry, fresh] = due_.try_emplace(timer, now + timer->interval_ms);
      if (!fresh && now >= entry->second) {
        entry->second = now + timer->interval_ms;
        due.push_back(timer);
      }
    }
  }
  for (Timer* timer : due) {
    // Checked again because an earlier tick in this round may have disabled this timer.
    if (timer->enabled && timer->Tick) timer->Tick();
  }
}

int FormTimers::MsUntilNext(const std::vector<Form*>& forms) const {
  const std::int64_t now = clock_.TickMs();
  std::int64_t soonest = -1;
  for (const Form* form : forms) {
    for (const Timer* timer : form->timers) {
      if (!timer->enabled || timer->interval_ms <= 0) continue;
      auto found = due_.find(timer);
      // A timer not yet scheduled counts as due now, so its wait is 0 and the next round schedules
      // it.
      const std::int64_t due = found == due_.end() ? now : found->second;
      const std::int64_t wait = std::max<std::int64_t>(0, due - now);
      if (soonest < 0 || wait < soonest) soonest = wait;
    }
  }
  return static_cast<int>(soonest);
}

void FormTimers::Stop(Form& form) {
  for (Timer* timer : form.timers) {
    timer->SetEnabled(false);
    due_.erase(timer);
  }
}

}  // namespace olma
