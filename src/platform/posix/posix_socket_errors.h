#pragma once

namespace olma {

// The Windows Sockets code for an errno value of a socket call.
int WsaErrorFromErrno(int error);

// Whether an errno value means that a stream connection is gone for good.
bool BreaksStream(int error);

// The pending errno value of a socket descriptor (0 for none); reading it clears it.
int TakePendingError(int fd);

}  // namespace olma
