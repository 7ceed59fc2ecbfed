#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <mutex>

#include "platform/event_source.h"

namespace olma::testing {

// Lets a test thread that acts as the person look at the launcher from the launcher's own
// thread: a task handed in runs in the launcher's next event round, as an event source.
class UiThreadProbe : public EventSource {
 public:
  UiThreadProbe() {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
  }
  ~UiThreadProbe() override {
    close(wake_[0]);
    close(wake_[1]);
  }
  UiThreadProbe(const UiThreadProbe&) = delete;
  UiThreadProbe& operator=(const UiThreadProbe&) = delete;

  // Runs task on the launcher's thread and waits for it; false when the launcher did not
  // run it in time or has ended.
  bool Run(std::function<void()> task, int wait_ms = 20000) {
    std::packaged_task<void()> packaged(std::move(task));
    std::future<void> done = packaged.get_future();
    {
      std::lock_guard lock(mutex_);
      if (ended_) return false;
      tasks_.push_back(std::move(packaged));
    }
    (void)!write(wake_[1], "x", 1);
    return done.wait_for(std::chrono::milliseconds(wait_ms)) == std::future_status::ready;
  }

  // The launcher has ended: tasks still waiting are dropped.
  void End() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    tasks_.clear();
  }

  void CollectWaits(WaitList& waits) override { waits.readable.push_back(wake_[0]); }

  void Dispatch() override {
    char drain[64];
    while (read(wake_[0], drain, sizeof drain) > 0) {
    }
    std::deque<std::packaged_task<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }

 private:
  int wake_[2];
  std::mutex mutex_;
  std::deque<std::packaged_task<void()>> tasks_;
  bool ended_ = false;
};

}  // namespace olma::testing
