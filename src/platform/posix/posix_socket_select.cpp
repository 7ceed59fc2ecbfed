// Asynchronous selection: which sockets the toolkit's wait sleeps on, and which
// notifications are due, with the Windows re-enabling rules.

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "platform/posix/posix_socket_errors.h"
#include "platform/posix/posix_sockets.h"

namespace olma {
namespace {

// FIONREAD gives the number of bytes waiting to be read. A failed ioctl counts as no data, so
// callers then treat the socket as if only the end of the stream were left.
bool HasQueuedData(int fd) {
  int queued = 0;
  return ::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0;
}

}  // namespace

// Replaces any earlier selection on the socket; bumping entry->selections gives the new selection
// a fresh generation, so notifications collected under the old one are dropped by Dispatch.
int PosixSockets::WSAAsyncSelect(SocketHandle socket, WindowHandle window, std::uint32_t message,
                                 long events) {
  Entry* entry = Usable(socket);
  if (entry == nullptr) return kSocketError;
  // Unknown event bits, and a non-zero mask without a window or a message sink, are rejected
  // before any flag changes.
  if ((events & ~kAllNetworkEvents) != 0) return Fail(kWsaEinval);
  if (events != 0 && (window == 0 || sink_ == nullptr)) return Fail(kWsaEinval);

  // Selection, also its cancellation, leaves the socket non-blocking.
  entry->non_blocking = true;
  entry->selection = Selection{};
  if (events != 0) {
    const bool datagram = entry->type == SocketType::kDatagram;
    // A stream that is not yet connected starts without write interest; CollectDue posts its first
    // FD_WRITE when the connect succeeds.
    entry->selection = Selection{.window = window,
                                 .message = message,
                                 .events = events,
                                 .generation = ++entry->selections,
                                 .read_enabled = true,
                                 .write_enabled = datagram || entry->connected};
  }
  return Succeed();
}

PosixSockets::Interest PosixSockets::InterestOf(const Entry& entry) {
  const Selection& selection = entry.selection;
  Interest interest;
  if (selection.events == 0) return interest;
  // While a connect is pending only writability is watched, because that is how both its
  // completion and its failure show.
  if (entry.connect_pending) {
    interest.write = true;
    return interest;
  }
  const bool wants_read = selection.read_enabled && (selection.events & kFdRead) != 0;
  if (entry.type == SocketType::kDatagram) {
    interest.read = wants_read && !entry.receive_shut;
    interest.write = selection.write_enabled && (selection.events & kFdWrite) != 0;
    return interest;
  }
  // An unconnected stream is not polled at all.
  if (!entry.connected) return interest;
  // The end of the stream is worth waiting for only once the data before it has been
  // read: with data queued and FD_READ delivered, readiness would wake the wait forever.
  const int fd = entry.descriptor.get();
  const bool wants_close = (selection.events & kFdClose) != 0 && !HasQueuedData(fd);
  // Once FD_CLOSE has been posted, reading is no longer watched, because the hang-up would
  // otherwise keep reporting readiness.
  interest.read = !selection.peer_closed && !entry.receive_shut && (wants_read || wants_close);
  interest.write = selection.write_enabled && (selection.events & kFdWrite) != 0;
  return interest;
}

// Uses the same InterestOf as Dispatch, so the toolkit sleeps on exactly the descriptors and
// directions that Dispatch later polls.
void PosixSockets::CollectWaits(WaitList& waits) {
  for (const auto& [handle, entry] : sockets_) {
    const Interest interest = InterestOf(entry);
    if (interest.read) waits.readable.push_back(entry.descriptor.get());
    if (interest.write) waits.writable.push_back(entry.descriptor.get());
  }
}

void PosixSockets::CollectDue(SocketHandle socket, Entry& entry, short revents,
                              std::vector<Notification>& due) {
  Selection& selection = entry.selection;
  const int fd = entry.descriptor.get();
  const auto post = [&](long event, int error) {
    if ((selection.events & event) == 0) return;
    due.push_back({socket, selection.generation, selection.window, selection.message,
                   MakeSelectReply(event, error)});
  };

  // A refusal seen at connect time is held in connect_error and reported here without waiting for
  // readiness; otherwise the socket must first report writable, error or hang-up.
  if (entry.connect_pending) {
    int error = entry.connect_error;
    if (error == 0) {
      if ((revents & (POLLOUT | POLLERR | POLLHUP)) == 0) return;
      const int system_error = TakePendingError(fd);
      error = system_error == 0 ? 0 : WsaErrorFromErrno(system_error);
    }
    entry.connect_pending = false;
    entry.connect_error = 0;
    entry.connected = error == 0;
    post(kFdConnect, error);
    // A successful connect also posts FD_WRITE at once. write_enabled then stays false until a
    // send meets EAGAIN.
    if (entry.connected) post(kFdWrite, 0);
    selection.write_enabled = false;
    return;
  }

  if (entry.type == SocketType::kDatagram) {
    if ((revents & (POLLIN | POLLERR)) != 0 && selection.read_enabled) {
      selection.read_enabled = false;
      post(kFdRead, 0);
    }
  } else if ((revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) != 0) {
    // Queued data comes first: FD_CLOSE is posted only once the buffer is empty, so it follows the
    // last FD_READ.
    if (HasQueuedData(fd)) {
      if (selection.read_enabled) {
        selection.read_enabled = false;
        post(kFdRead, 0);
      }
    } else if (!selection.peer_closed) {
      selection.peer_closed = true;
      const int system_error = TakePendingError(fd);
      // A reset or time-out is recorded in broken_error, so FD_CLOSE carries it and later send and
      // recv fail with it; a plain close posts 0 unless an earlier transfer recorded a break.
      if (BreaksStream(system_error)) entry.broken_error = WsaErrorFromErrno(system_error);
      post(kFdClose, entry.broken_error);
    }
  }

  if ((revents & POLLOUT) != 0 && selection.write_enabled) {
    selection.write_enabled = false;
    post(kFdWrite, 0);
  }
}

void PosixSockets::Dispatch() {
  std::vector<pollfd> polled;
  std::vector<SocketHandle> handles;
  for (const auto& [handle, entry] : sockets_) {
    const Interest interest = InterestOf(entry);
    if (!interest.read && !interest.write) continue;
    const short events = static_cast<short>((interest.read ? POLLIN | POLLRDHUP : 0) |
                                            (interest.write ? POLLOUT : 0));
    polled.push_back({entry.descriptor.get(), events, 0});
    handles.push_back(handle);
  }
  // A zero time-out only samples readiness, and a failed poll delivers nothing this round.
  if (polled.empty() || ::poll(polled.data(), polled.size(), 0) < 0) return;

  // Flags change before anything is delivered, so a handler that receives, selects anew
  // or closes sees the socket as it now stands.
  std::vector<Notification> due;
  for (std::size_t i = 0; i < polled.size(); ++i) {
    // A socket with a pending connect is visited even without events, so that a refusal stored in
    // connect_error is still reported.
    if (polled[i].revents == 0 && !sockets_.at(handles[i]).connect_pending) continue;
    CollectDue(handles[i], sockets_.at(handles[i]), polled[i].revents, due);
  }
  for (const Notification& notification : due) {
    const auto found = sockets_.find(notification.socket);
    // A socket that an earlier handler in this batch closed or selected anew drops its remaining
    // notifications.
    if (found == sockets_.end() || found->second.selection.generation != notification.generation)
      continue;
    // If the sink is gone, nothing further in this batch is delivered.
    if (sink_ == nullptr) return;
    sink_->DeliverMessage(notification.window, notification.message,
                          static_cast<std::uintptr_t>(notification.socket), notification.lparam);
  }
}

}  // namespace olma
