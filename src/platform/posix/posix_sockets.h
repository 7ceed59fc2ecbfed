#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/event_source.h"
#include "platform/sockets.h"
#include "platform/toolkit.h"

namespace olma {

// Windows Sockets on Linux sockets. Handles come from a table of our own and are never
// reused, so a stale handle can never reach a descriptor number that the system has given
// to a newer socket. Descriptors are always non-blocking underneath; a blocking call waits
// here, honouring the send and receive time-outs in milliseconds.
//
// SO_EXCLUSIVEADDRUSE: Linux refuses a second bind to a port held by a socket that set
// neither SO_REUSEADDR nor SO_REUSEPORT, wildcard or not; the option therefore clears both
// on the descriptor and is refused once the socket is bound, as on Windows.
//
// A datagram socket bound to an interface's address receives, as on Windows, also the
// broadcasts that arrive on that interface: underneath it is bound to the wildcard address on
// that interface alone, and what it receives is filtered by the destination address.
//
// Notifications of asynchronous selection are delivered through the message sink when the
// toolkit's event processing runs Dispatch. FD_OOB and FD_ACCEPT are accepted in the mask
// but never occur: the launcher neither listens nor sends urgent data.
class PosixSockets : public Sockets, public EventSource {
 public:
  PosixSockets() = default;
  ~PosixSockets() override;
  PosixSockets(const PosixSockets&) = delete;
  PosixSockets& operator=(const PosixSockets&) = delete;

  // Where notifications go, for a caller that runs CollectWaits and Dispatch itself.
  void SetMessageSink(MessageSink* sink) { sink_ = sink; }
  // The toolkit becomes the sink and waits on the sockets; nullptr detaches. Detach, or
  // destroy the sockets, before the toolkit goes.
  void AttachToolkit(Toolkit* toolkit);

  int WSAStartup(std::uint16_t version_requested, WsaData& data) override;
  int WSACleanup() override;
  int WSAGetLastError() override { return last_error_; }
  bool WSAIsBlocking() override { return false; }
  int WSACancelBlockingCall() override;
  int WSAAsyncSelect(SocketHandle socket, WindowHandle window, std::uint32_t message,
                     long events) override;

  std::uint32_t inet_addr(std::string_view text) override;
  int gethostname(char* name, int name_length) override;
  const HostEntry* gethostbyname(const std::string& name, std::size_t max_addresses) override;

  SocketHandle socket(AddressFamily family, SocketType type, SocketProtocol protocol) override;
  int bind(SocketHandle socket, const SocketAddress& address) override;
  int connect(SocketHandle socket, const SocketAddress& address) override;
  int setsockopt(SocketHandle socket, SocketLevel level, SocketOption option, const void* value,
                 int length) override;
  int getsockopt(SocketHandle socket, SocketLevel level, SocketOption option, void* value,
                 int* length) override;
  int send(SocketHandle socket, const void* data, int length, int flags) override;
  int recv(SocketHandle socket, void* buffer, int length, int flags) override;
  int shutdown(SocketHandle socket, ShutdownHow how) override;
  int closesocket(SocketHandle socket) override;

  void CollectWaits(WaitList& waits) override;
  void Dispatch() override;

 private:
  class OwnedDescriptor {
   public:
    explicit OwnedDescriptor(int fd) : fd_(fd) {}
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedDescriptor& operator=(OwnedDescriptor&&) = delete;
    ~OwnedDescriptor();
    int get() const { return fd_; }

   private:
    int fd_;
  };

  struct Selection {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    long events = 0;  // 0: no selection
    std::uint64_t generation = 0;
    bool read_enabled = false;
    bool write_enabled = false;
    bool peer_closed = false;  // end of the stream seen: nothing more to read or wait for
  };

  struct Entry {
    Entry(int fd, SocketType type) : descriptor(fd), type(type) {}
    OwnedDescriptor descriptor;
    SocketType type;
    bool non_blocking = false;
    std::uint32_t send_timeout_ms = 0;
    std::uint32_t receive_timeout_ms = 0;
    bool exclusive_address_use = false;
    bool connected = false;
    bool connect_pending = false;  // non-blocking connect whose FD_CONNECT is still due
    int connect_error = 0;         // outcome already known when the connect was made
    bool receive_shut = false;
    bool send_shut = false;
    int broken_error = 0;  // a reset or aborted stream keeps reporting it
    // A datagram socket bound to an interface's address takes what is sent to that address
    // and the broadcasts that arrive on the interface (network byte order; 0: no filter).
    std::uint32_t bound_address = 0;
    std::uint32_t interface_broadcast = 0;
    Selection selection;
    std::uint64_t selections = 0;
  };

  struct Interest {
    bool read = false;
    bool write = false;
  };

  struct Notification {
    SocketHandle socket;
    std::uint64_t generation;
    WindowHandle window;
    std::uint32_t message;
    std::intptr_t lparam;
  };

  // The entry for a usable handle, else nullptr with the last error set.
  Entry* Usable(SocketHandle socket);
  bool CheckStarted();
  int Fail(int code);
  int FailErrno();
  int FailTransfer(Entry& entry, int error);
  int Succeed(int result = 0);

  // For a datagram socket about to be bound to an interface's own address: makes it take
  // that interface's broadcasts as well. False (nothing changed) for any other address, or
  // where the system refuses.
  bool ListensOnInterface(int fd, std::uint32_t address, Entry& entry);
  int SetBoolOption(int fd, int level, int name, const void* value, int length);
  int GetBoolOption(int fd, int level, int name, void* value);

  static Interest InterestOf(const Entry& entry);
  static void CollectDue(SocketHandle socket, Entry& entry, short revents,
                         std::vector<Notification>& due);

  // Handles look like Windows ones: multiples of 4, well away from descriptor numbers.
  static constexpr SocketHandle kFirstHandle = 0x100;
  static constexpr SocketHandle kHandleStep = 4;

  int start_count_ = 0;
  int last_error_ = 0;
  SocketHandle next_handle_ = kFirstHandle;
  std::map<SocketHandle, Entry> sockets_;
  MessageSink* sink_ = nullptr;
  Toolkit* toolkit_ = nullptr;

  // What gethostbyname's entry points into.
  std::vector<std::array<char, 4>> host_addresses_;
  std::vector<const char*> host_address_list_;
  HostEntry host_entry_;
};

}  // namespace olma
