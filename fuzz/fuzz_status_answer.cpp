// The input is the byte stream a host sends on the status connection, cut into pieces that
// arrive after pauses the fuzzer chooses. The status requests of a search read it: the
// status record is either untouched or a whole answer with code 4 from the stream.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/scripted_net_launcher.h"
#include "discovery/search_host.h"
#include "fuzz_check.h"
#include "net/request_transfer.h"
#include "net/socket_session.h"
#include "net/status_record.h"

namespace olma {
namespace {

using fuzz::Require;

constexpr SocketHandle kConnection = 0x100;

struct Piece {
  std::int64_t arrival_ms;
  std::string bytes;
};

// The connection: requests go out, and what has arrived is read as from a TCP stream.
class StreamSockets : public testing::ScriptedSockets {
 public:
  int send(SocketHandle, const void*, int length, int) override { return length; }
  int recv(SocketHandle, void* buffer, int length, int) override {
    if (arrived.empty()) return kSocketError;
    const auto count = std::min(arrived.size(), static_cast<std::size_t>(length));
    std::memcpy(buffer, arrived.data(), count);
    arrived.erase(0, count);
    return static_cast<int>(count);
  }
  int getsockopt(SocketHandle, SocketLevel, SocketOption, void* value, int* length) override {
    std::memset(value, 0, static_cast<std::size_t>(*length));
    return 0;
  }

  std::vector<Piece> pieces;  // in the order they arrive
  std::size_t next = 0;
  std::string arrived;
};

// Waits let the manual clock run to the next piece's arrival, which is announced to the
// main form as a socket notification.
class StreamToolkit : public HeadlessToolkit {
 public:
  StreamToolkit(testing::ManualClock& clock, std::ostream& out)
      : HeadlessToolkit(HeadlessOptions{}, clock, out, out), clock_(clock) {}

  void WaitEvents(int timeout_ms) override {
    const std::int64_t now = clock_.TickMs();
    if (sockets && sockets->next < sockets->pieces.size() &&
        sockets->pieces[sockets->next].arrival_ms <= now + timeout_ms) {
      const Piece& piece = sockets->pieces[sockets->next++];
      clock_.Advance(static_cast<int>(std::max<std::int64_t>(piece.arrival_ms - now, 0)));
      sockets->arrived += piece.bytes;
      DeliverMessage(window, kSocketNotifyMessage, kConnection, MakeSelectReply(kFdRead, 0));
    } else {
      clock_.Advance(timeout_ms);
    }
    DoEvents();
  }

  StreamSockets* sockets = nullptr;
  WindowHandle window = 0;

 private:
  testing::ManualClock& clock_;
};

void Check(FuzzedDataProvider& input) {
  StreamSockets sockets;
  std::string stream;
  std::int64_t arrival = 0;
  while (input.remaining_bytes() > 0 && sockets.pieces.size() < 16) {
    arrival += input.ConsumeIntegralInRange<int>(0, 700);
    std::string bytes = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(1, 300));
    stream += bytes;
    sockets.pieces.push_back({arrival, std::move(bytes)});
  }
  testing::FakeSystemQuery system_query;
  testing::ManualClockLauncher<StreamToolkit> t(sockets, system_query);
  t.toolkit.sockets = &sockets;
  t.toolkit.window = t.toolkit.Handle(t.launcher.forms.frm1);
  NetState& net = t.launcher.net;
  net.connection_socket = kConnection;

  // As a search polls: until a positive status word comes, at most 11 times.
  for (int attempt = 0; attempt < 11; ++attempt) {
    net.transfer_done = false;
    TransferRequest(t.launcher, kConnection);
    t.toolkit.DoEvents();
    if (static_cast<std::int32_t>(net.status_record.IpcStatus()) > 0) break;
  }

  const auto& record = net.status_record.bytes;
  if (std::all_of(record.begin(), record.end(), [](std::uint8_t b) { return b == 0; })) return;
  Require(net.status_record.AnswerCode() == kStatusAnswerCode, "a kept answer has code 4");
  const std::string kept(record.begin(), record.end());
  Require(stream.find(kept) != std::string::npos, "a kept answer is 134 bytes the host sent");
}

}  // namespace
}  // namespace olma

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  olma::Check(input);
  return 0;
}
