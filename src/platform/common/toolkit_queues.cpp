/*
 * Holds the posted user actions and the event sources that one toolkit's event rounds work
 * through.
 */
#include "platform/common/toolkit_queues.h"

#include <algorithm>

namespace olma {

void UserActionQueue::RunQueued() {
  // Most rounds have none: not even an empty queue is made then.
  if (actions_.empty()) return;
  std::deque<std::function<void()>> actions;
  // The swap takes the queued actions out first, so any actions posted while they run go into the
  // new queue and wait for a later round.
  actions.swap(actions_);
  for (auto& action : actions) action();
}

void EventSourceList::Add(EventSource& source) {
  // A source that is already listed is not added a second time.
  if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) {
    sources_.push_back(&source);
  }
}

void EventSourceList::Remove(EventSource& source) {
  std::erase(sources_, &source);
}

WaitList EventSourceList::CollectWaits() const {
  WaitList waits;
  for (EventSource* source : sources_) source->CollectWaits(waits);
  return waits;
}

void EventSourceList::DispatchAll() {
  // The loop walks a copy of the list, so a source that removes itself does not disturb the
  // iteration.
  for (EventSource* source : std::vector<EventSource*>(sources_)) source->Dispatch();
}

}  // namespace olma
