#pragma once

// A poll loop that plays the toolkit's part for the Linux sockets backend.

#include <chrono>
#include <functional>

#include "platform/posix/posix_sockets.h"

namespace olma::testing {

// Waits on what CollectWaits names, then Dispatch, until done() or the time is up. Returns
// done().
bool PumpUntil(PosixSockets& sockets, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(2));
void PumpFor(PosixSockets& sockets, std::chrono::milliseconds span);

}  // namespace olma::testing
