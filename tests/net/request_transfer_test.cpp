/*
 * Tests TransferRequest, SendWithRetry and WaitForAnswer over real loopback sockets. The host is
 * an ipc-host-sim child set up by its options, a relay in front of it that holds its answers back,
 * or a bare listener. Each test connects a NetTestLauncher, calls the function, and checks the
 * status record, the transfer_done and data_arrived flags, the new trace lines, and how many
 * requests the simulator logged.
 */
#include "net/request_transfer.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/host_sim_process.h"
#include "net/net_test_launcher.h"
#include "net/one_connection_relay.h"
#include "platform/loopback.h"

namespace olma {
namespace {

using testing::AcceptWithin;
using testing::Fd;
using testing::HostSimProcess;
using testing::ListenOnLoopback;
using testing::NetTestLauncher;

// Prefix of the trace line written when a wait ends with no answer.
constexpr std::string_view kNoData = "Keine Daten eingelesen:";

// A record as an earlier good answer left it.
StatusRecord EarlierAnswer() {
  // A record distinct from the default, so tests can show that a failed wait leaves it unchanged.
  StatusRecord record;
  record.bytes[0] = 4;
  record.bytes[4] = 0x11;
  record.bytes[8] = 0x31;
  record.bytes[56] = 0x71;
  record.bytes[57] = 0x03;
  return record;
}

bool StartsWith(const std::string& text, std::string_view start) {
  return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Sends one request and waits for its answer, as a transfer does; the bytes received.
int AskOnce(NetTestLauncher& t) {
  std::string request(kStatusRequest.begin(), kStatusRequest.end());
  // SendWithRetry reports the 4 bytes sent and consumes them from the string.
  EXPECT_EQ(SendWithRetry(t.launcher, t.net().connection_socket, request), 4);
  EXPECT_TRUE(request.empty());
  return WaitForAnswer(t.launcher, t.net().connection_socket);
}

TEST(TransferRequest, StatusWordComesOnTheFirstRequest) {
  struct Case {
    std::vector<std::string> sim;
    std::uint32_t status;
    bool verdict;
  } cases[] = {
      {{"--status", "0x11"}, 0x11, false},
      {{"--status", "0x10011"}, 0x10011, false},  // bits above the low 16 are not judged
      {{"--status", "0x200"}, 0x200, true},       // kept all the same
      {{"--status", "0x11", "--fault", "flip"}, 0x11, true},
      // TCP is a stream: an answer that comes in two segments is taken whole.
      {{"--status", "0x11", "--fault", "split"}, 0x11, false},
  };
  for (const Case& c : cases) {
    // The last simulator option names the failing case.
    SCOPED_TRACE(c.sim.back());
    HostSimProcess sim(c.sim);
    // Port 0 means the simulator never came up; its log tells why.
    ASSERT_NE(sim.port(), 0) << sim.Log();
    NetTestLauncher t;
    ASSERT_GT(t.Connect(sim.port()), 0);

    EXPECT_EQ(TransferRequest(t.launcher, t.net().connection_socket), c.verdict);
    const StatusRecord& record = t.net().status_record;
    EXPECT_EQ(record.AnswerCode(), 4);
    EXPECT_EQ(record.IpcStatus(), c.status);
    EXPECT_EQ(record.CheckWord56(), 0x0371u);
    EXPECT_EQ(t.net().transfer_done, c.verdict);
    EXPECT_FALSE(t.net().data_arrived);
    EXPECT_EQ(t.CountTraced(kNoData), 0);
    // Exactly one request per transfer, so a split answer was joined rather than followed by a
    // second request.
    EXPECT_EQ(sim.CountLines(": status request"), 1) << sim.Log();
  }
}

TEST(TransferRequest, HostThatNeverAnswersTimesOutEachWaitAndKeepsTheRecord) {
  HostSimProcess sim({"--fault", "silent"});
  ASSERT_NE(sim.port(), 0) << sim.Log();
  NetTestLauncher t;
  ASSERT_GT(t.Connect(sim.port()), 0);
  t.net().status_record = EarlierAnswer();

  for (int request = 1; request <= 2; ++request) {
    SCOPED_TRACE(request);
    // Clearing the flag lets the next call send again.
    t.net().transfer_done = false;
    const std::int64_t start = t.live_clock.TickMs();
    EXPECT_TRUE(TransferRequest(t.launcher, t.net().connection_socket));
    // Each call waits the full 500 ms timeout named in its trace line.
    EXPECT_GE(t.live_clock.TickMs() - start, 500);
    EXPECT_TRUE(t.net().transfer_done);
    EXPECT_EQ(t.net().status_record.bytes, EarlierAnswer().bytes);
    ASSERT_EQ(t.CountTraced(kNoData), request);
    const std::string line = t.NewTrace().back();
    EXPECT_TRUE(StartsWith(line, kNoData)) << line;
    EXPECT_TRUE(EndsWith(line, "Timeout= 500")) << line;
  }
  // While TransferDone stands, nothing is asked.
  EXPECT_FALSE(TransferRequest(t.launcher, t.net().connection_socket));
  EXPECT_EQ(t.CountTraced(kNoData), 2);
  // The host saw two requests: the third call sent nothing.
  EXPECT_EQ(sim.CountLines(": status request"), 2) << sim.Log();
}

TEST(WaitForAnswer, AnswersAreCountedButOnlyWholeOnesWithCode4Kept) {
  struct Case {
    std::vector<std::string> sim;
    int received;
    bool kept;
  } cases[] = {
      {{"--fault", "short"}, 133, false},
      {{"--fault", "code", "--answer-code", "5"}, 134, false},
      {{"--fault", "long", "--long-size", "1000"}, 1000, true},
      {{"--fault", "none"}, 134, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sim[1]);
    HostSimProcess sim(c.sim);
    ASSERT_NE(sim.port(), 0) << sim.Log();
    NetTestLauncher t;
    ASSERT_GT(t.Connect(sim.port()), 0);

    EXPECT_EQ(AskOnce(t), c.received);
    EXPECT_EQ(t.net().status_record.IpcStatus(), c.kept ? 0x200u : 0u);
    if (c.kept) {
      // A kept record equals the front of the receive buffer, so only the first record's worth of
      // a 1000-byte answer lands in it.
      EXPECT_TRUE(std::equal(t.net().status_record.bytes.begin(), t.net().status_record.bytes.end(),
                             t.net().receive_buffer.begin()));
    } else {
      EXPECT_EQ(t.net().status_record.bytes, StatusRecord().bytes);
    }
  }
}

TEST(TransferRequest, LateAnswerIsTakenByTheNextWait) {
  HostSimProcess sim({"--status", "0x11"});
  ASSERT_NE(sim.port(), 0) << sim.Log();
  // The host answers at once, but its answer comes only when the first wait has ended.
  testing::OneConnectionRelay relay(sim.port(), /*hold_answers=*/true);
  NetTestLauncher t;
  ASSERT_GT(t.Connect(relay.port()), 0);

  // The first wait times out because the relay holds the answer back.
  EXPECT_TRUE(TransferRequest(t.launcher, t.net().connection_socket));
  EXPECT_EQ(t.CountTraced(kNoData), 1);
  ASSERT_TRUE(relay.Release(kStatusAnswerSize));
  t.net().transfer_done = false;
  // No second "no data" line: the held answer, once released, is taken by this wait and yields
  // status 0x11.
  EXPECT_FALSE(TransferRequest(t.launcher, t.net().connection_socket));
  EXPECT_EQ(t.CountTraced(kNoData), 1);
  EXPECT_EQ(t.net().status_record.IpcStatus(), 0x11u);
}

TEST(TransferRequest, BrokenConnectionEndsTheSendRetriesAndFails) {
  for (const char* fault : {"reset", "close"}) {
    SCOPED_TRACE(fault);
    HostSimProcess sim({"--fault", fault});
    ASSERT_NE(sim.port(), 0) << sim.Log();
    NetTestLauncher t;
    ASSERT_GT(t.Connect(sim.port()), 0);

    // The first request may still go out; its answer never comes.
    EXPECT_TRUE(TransferRequest(t.launcher, t.net().connection_socket));
    t.net().transfer_done = false;
    t.ClearTrace();
    const std::int64_t start = t.live_clock.TickMs();
    EXPECT_TRUE(TransferRequest(t.launcher, t.net().connection_socket));
    // The retries pause between attempts, so at least one pause fewer than the number of attempts
    // must pass.
    EXPECT_GE(t.live_clock.TickMs() - start, (kMaxFailedSendAttempts - 1) * kSendRetryPauseMs);
    EXPECT_TRUE(t.net().transfer_done);

    // One error line per failed attempt.
    EXPECT_EQ(t.CountTraced("*** WINSOCK_ERROR *** :"), kMaxFailedSendAttempts);
    EXPECT_EQ(t.CountTraced(kNoData), 0);
    const auto lines = t.NewTrace();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "*** WS_WINSOCK_ERROR *** Sending:; 20; Times to Winsock. ");
    // The closing line reports -1 sent.
    EXPECT_EQ(lines.back(), " Transfer OK Packet Len= 4 Sended=-1");
  }
}

TEST(TransferRequest, SendsNothingWhileTransferDoneIsSet) {
  NetTestLauncher t;
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  ASSERT_GT(t.Connect(port), 0);
  Fd peer = AcceptWithin(listener);
  t.net().transfer_done = true;

  EXPECT_FALSE(TransferRequest(t.launcher, t.net().connection_socket));
  pollfd readable{peer.get(), POLLIN, 0};
  // Nothing reaches the peer within 100 ms, so no request went out.
  EXPECT_EQ(poll(&readable, 1, 100), 0);
  EXPECT_TRUE(t.NewTrace().empty());
  EXPECT_TRUE(t.net().transfer_done);
}

TEST(WaitForAnswer, StaleArrivalEndsTheWaitAtOnceWithNothing) {
  NetTestLauncher t;
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  ASSERT_GT(t.Connect(port), 0);
  Fd peer = AcceptWithin(listener);
  t.net().data_arrived = true;

  // A flag already set when the wait starts ends it at once with 0 bytes and clears the flag, with
  // no timeout line.
  EXPECT_EQ(WaitForAnswer(t.launcher, t.net().connection_socket), 0);
  EXPECT_FALSE(t.net().data_arrived);
  EXPECT_EQ(t.CountTraced(kNoData), 0);
}

TEST(SendWithRetry, PendingErrorCheckLooksAtTheHostConnection) {
  NetTestLauncher t;
  std::uint16_t port = 0;
  Fd listener = ListenOnLoopback(port);
  const SocketHandle socket = t.Connect(port);
  ASSERT_GT(socket, 0);
  Fd peer = AcceptWithin(listener);

  // Another socket is passed than the one the check reads: the check fails, the send not.
  t.net().connection_socket = kInvalidSocket;
  std::string data = "abc";
  // The check reads connection_socket, now invalid, and traces its failure, yet the 3 bytes still
  // go out on the socket passed in.
  EXPECT_EQ(SendWithRetry(t.launcher, socket, data), 3);
  EXPECT_EQ(t.NewTrace(), std::vector<std::string>{"SO_ERROR-1; 0"});
}

}  // namespace
}  // namespace olma
