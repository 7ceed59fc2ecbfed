#pragma once

#include <memory>
#include <string>

#include "platform/event_source.h"
#include "platform/toolkit.h"

namespace olma {

// What the headless toolkit asks of the operating system: handles for its forms that window
// messages can reach, a wait on everything that may bring work, and the person's typing.
class HeadlessSystem {
 public:
  virtual ~HeadlessSystem() = default;

  // A handle for a form; window messages sent to it are delivered to the sink.
  virtual WindowHandle NewFormHandle() = 0;
  virtual void ReleaseFormHandle(WindowHandle window) = 0;
  // Delivers the window messages that are waiting, without blocking.
  virtual void PumpMessages() = 0;

  // Sleeps until one of the waits is ready, a window message arrives, the input has
  // something to read (when watch_input) or timeout_ms have passed. False when the wait
  // itself failed.
  virtual bool Wait(const WaitList& waits, bool watch_input, int timeout_ms) = 0;

  enum class InputRead { kData, kNothingYet, kClosed };
  // Appends what the input has to buffer. Without block, returns kNothingYet when nothing
  // is there now; with block, waits for data or the end of the input.
  virtual InputRead ReadInput(std::string& buffer, bool block) = 0;
};

// The system's own: sink receives the messages of the form handles, input_fd is the
// person's keyboard (a descriptor of the C library).
std::unique_ptr<HeadlessSystem> MakeHeadlessSystem(MessageSink& sink, int input_fd);

}  // namespace olma
