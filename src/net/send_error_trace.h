#pragma once

namespace olma {

struct Launcher;

// Traces the last Windows Sockets error of a failed send, with what it means for a send
// when that is known, and returns the code.
int TraceSendError(Launcher& launcher);

}  // namespace olma
