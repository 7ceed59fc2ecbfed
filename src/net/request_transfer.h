#pragma once

#include <string>

#include "platform/sockets.h"

namespace olma {

struct Launcher;

// A failed send is tried again after this pause, at most this many times in all.
inline constexpr int kSendRetryPauseMs = 100;
inline constexpr int kMaxFailedSendAttempts = 20;

// One status exchange with the IPC host: sends the request, waits for the answer and keeps
// a valid one in the status record. True when the exchange went wrong (TransferDone is then
// set); false, doing nothing, while TransferDone is set.
bool TransferRequest(Launcher& launcher, SocketHandle socket);

// Sends data, dropping from its front what has gone out, and tries again after a pause
// when a send fails. Returns what the last attempt sent: its length, or -1 when the send
// gave up.
int SendWithRetry(Launcher& launcher, SocketHandle socket, std::string& data);

// Waits for the answer while window messages run; the bytes received, or 0 when nothing
// came in time or the receive failed.
int WaitForAnswer(Launcher& launcher, SocketHandle socket);

}  // namespace olma
