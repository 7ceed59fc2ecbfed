#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/event_source.h"

namespace olma {

// The person's actions queued for the next event round, as every toolkit keeps them.
class UserActionQueue {
 public:
  void Post(std::function<void()> action) { actions_.push_back(std::move(action)); }
  bool empty() const { return actions_.empty(); }
  // Runs the actions queued so far; those they post wait for a later round.
  void RunQueued();

 private:
  std::deque<std::function<void()>> actions_;
};

// The event sources a toolkit's wait sleeps on, each once.
class EventSourceList {
 public:
  void Add(EventSource& source);
  void Remove(EventSource& source);
  WaitList CollectWaits() const;
  // Delivers from every source; a source may remove itself while it delivers.
  void DispatchAll();

 private:
  std::vector<EventSource*> sources_;
};

}  // namespace olma
