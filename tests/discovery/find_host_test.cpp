/*
 * Checks FindHost and BroadcastQuery. FindHost looks up the computer's own addresses and runs one
 * broadcast exchange per address, in order, until an answer comes; BroadcastQuery is the single
 * exchange. The scripted sockets log the socket calls and fail a chosen occurrence of a chosen
 * call. The tests therefore compare exact call sequences, count sends and bound addresses, and
 * read the trace for detail and error lines. The manual clock with the warp toolkit lets each wait
 * pass at once, while the time it covered can still be measured.
 */
#include "discovery/find_host.h"

#include <gtest/gtest.h>

#include "discovery/broadcast_query.h"
#include "discovery/scripted_net_launcher.h"
#include "net/winsock_error_text.h"

namespace olma {
namespace {

using testing::ScriptedNetLauncher;

const std::string kGoodAnswer = std::string("IPC1\0\x5C\0\x06\0\x0A\0\0\x02\x75\x07", 15);

// Whether the lines appear in the trace in this order (other lines may come between).
::testing::AssertionResult InOrder(const std::vector<std::string>& trace,
                                   const std::vector<std::string>& expected) {
  // next is the index of the first expected line not yet met, and a trace line can only match that
  // one. Expected lines must therefore come in order, with any lines between them, and
  // expected[next] names the first one missing.
  std::size_t next = 0;
  for (const std::string& line : trace) {
    if (next < expected.size() && line == expected[next]) ++next;
  }
  if (next == expected.size()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure()
                 << "missing, in order: \"" << expected[next] << "\"\ntrace:\n";
  for (const std::string& line : trace) failure << "  " << line << "\n";
  return failure;
}

TEST(FindHost, OneAddressStartsReleasesAndCallsInOrder) {
  ScriptedNetLauncher t;
  t.sockets.own_addresses = {{10, 0, 0, 1}};
  t.sockets.answers["10.0.0.1"] = kGoodAnswer;

  const IPC_Address found = FindHost(t.launcher, "IPC1");

  EXPECT_EQ(found.Valid, 2);
  EXPECT_EQ(found.IP, "10.0.0.2");
  EXPECT_EQ(found.Port, 1909);
  EXPECT_EQ(t.sockets.calls, (std::vector<std::string>{
                                 "WSAStartup",
                                 "gethostname",
                                 "gethostbyname olma-pc",
                                 "WSACleanup",
                                 "WSAStartup",
                                 // the exchange through 10.0.0.1
                                 "WSAStartup",
                                 "socket s1",
                                 "socket s2",
                                 "setsockopt s1 exclusive",
                                 "setsockopt s2 exclusive",
                                 "setsockopt s1 broadcast",
                                 "bind s2 10.0.0.1:1911",
                                 "bind s1 10.0.0.1:1909",
                                 "connect s1 255.255.255.255:1910",
                                 "WSAAsyncSelect s1 on",
                                 "WSAAsyncSelect s2 on",
                                 "send s1 dontroute",
                                 "shutdown s1 send",
                                 "shutdown s2 send",
                                 "shutdown s2 both",
                                 "shutdown s1 both",
                                 "WSAAsyncSelect s1 off",
                                 "WSAAsyncSelect s2 off",
                                 "closesocket s1",
                                 "closesocket s2",
                                 "WSACleanup",
                                 // back in the search
                                 "WSACleanup",
                                 "WSACleanup",
                                 "WSACleanup",
                                 "WSAStartup",
                                 "WSAStartup",
                             }));
  // Started twice for the status requests that follow.
  EXPECT_EQ(t.sockets.start_count, 2);
  // The request is the name, its zero byte and the empty-size header, 9 bytes in all.
  EXPECT_EQ(t.sockets.requests_sent, std::vector<std::string>{std::string("IPC1\0\x5C\0\0\0", 9)});
  EXPECT_EQ(t.sockets.max_addresses_asked, kMaxLocalAddresses);
}

TEST(FindHost, TracesTheLookupAndTheExchange) {
  ScriptedNetLauncher t;
  t.sockets.own_addresses = {{10, 0, 0, 1}};
  t.sockets.answers["10.0.0.1"] = kGoodAnswer;
  FindHost(t.launcher, "IPC1");
  // Each detail line ends with the error text of its call's result, here that of success.
  const std::string ok = WinsockErrorText(0);
  // A detail line begins with its call's result: 0 for success, 9 for the bytes sent, 15 for the
  // bytes received. The socket lines show the handles 256 and 257, which the scripted sockets give
  // out from 0x100. Printable answer bytes appear as they are, others as \x escapes.
  EXPECT_TRUE(InOrder(t.trace(), {
                                     "find:IPC1",
                                     " 0,",
                                     " gethostname:::" + ok + " | HostName=olma-pc",
                                     "find: IPC1 via IP: 10.0.0.1,",
                                     "10.0.0.1===>IPC1,",
                                     "s_out socket:::" + ok + " 256",
                                     "s_in socket:::" + ok + " 257",
                                     " 0s_out  setsockopt:::" + ok,
                                     " 0s_in  setsockopt:::" + ok,
                                     " 0s_out  setsockopt SO_BROADCAST:::" + ok,
                                     " 0s_in bind:::" + ok,
                                     " 0S_out bind:::" + ok,
                                     " 0sout Connect:::" + ok,
                                     " 0s_out WSAAsyncSelect:::" + ok,
                                     " 9sout Send:::" + ok,
                                     " 15s_in Recv:::" + ok,
                                     "IN: IPC1\\x00\\x5C\\x00\\x06\\x00\\x0A\\x00\\x00\\x02u\\x07",
                                     " 0s_out WSAAsyncSelect:::" + ok,
                                     ">> Ready",
                                     "Cmd: 92  Size: 6",
                                     "Cmd: 92  Size: 6  IP: 10 0 0 2",
                                 }));
}

TEST(FindHost, LowTraceLevelWritesNoDetail) {
  ScriptedNetLauncher t;
  t.launcher.settings.trace_level = 2;
  t.sockets.own_addresses = {{10, 0, 0, 1}};
  t.sockets.answers["10.0.0.1"] = kGoodAnswer;
  EXPECT_EQ(FindHost(t.launcher, "IPC1").Valid, 2);
  // The message after << is built only when the check fails, so front() is called only on a
  // non-empty trace.
  EXPECT_TRUE(t.trace().empty()) << t.trace().front();
}

TEST(FindHost, WaitsSettleAndReceiveWindowWithoutAnswer) {
  ScriptedNetLauncher t;
  t.sockets.own_addresses = {{10, 0, 0, 1}, {10, 0, 1, 1}};
  const std::int64_t start = t.clock.now_ms;

  const IPC_Address found = FindHost(t.launcher, "IPC1");

  EXPECT_EQ(found.Valid, -1);
  EXPECT_EQ(found.IP, "");
  EXPECT_EQ(found.Port, 0);
  EXPECT_EQ(t.sockets.Count("send"), 2);
  const std::int64_t spent = t.clock.now_ms - start;
  // Neither address answers, so each exchange waits out the settle time and the whole receive
  // window. The upper bound leaves room for at most two drain waits per exchange on top.
  EXPECT_GE(spent, 2 * (kSettleMs + kReceiveWindowMs));
  EXPECT_LT(spent, 2 * (kSettleMs + kReceiveWindowMs + 2 * kDrainMs));
  // Each wait sleeps for the time left instead of turning round.
  EXPECT_LE(t.toolkit.waits, 2 * 2);
}

TEST(FindHost, AnswerOnlySettlesFirst) {
  ScriptedNetLauncher t;
  t.sockets.own_addresses = {{10, 0, 0, 1}};
  t.sockets.answers["10.0.0.1"] = kGoodAnswer;
  const std::int64_t start = t.clock.now_ms;
  FindHost(t.launcher, "IPC1");
  // The answer ends the receive window early, so the time spent is at least the settle time and
  // less than the settle time plus the window.
  EXPECT_GE(t.clock.now_ms - start, kSettleMs);
  EXPECT_LT(t.clock.now_ms - start, kSettleMs + kReceiveWindowMs);
}

struct AddressCase {
  const char* what;
  std::vector<std::string> answers;  // per local address 10.0.<i>.1, empty: none
  // Sends expected, one per address tried.
  int exchanges;
  std::int32_t valid;
  std::string ip;
};

TEST(FindHost, TriesAddressesInOrderUntilOneAnswers) {
  const std::string rejected = std::string("IPC1\0\x5D\0\x06\0\x0A\0\0\x02\x75\x07", 15);
  const std::string no_zero = "IPC1";
  const std::string oversize = kGoodAnswer + std::string(1100, 'x');
  // A received answer ends the search even when it cannot be read. A datagram too long for the
  // receive buffer fails in the scripted recv with kWsaEmsgsize and counts as no answer, so the
  // next address is tried.
  const AddressCase cases[] = {
      {"second answers", {"", kGoodAnswer}, 2, 2, "10.0.0.2"},
      {"first answers", {kGoodAnswer, kGoodAnswer}, 1, 2, "10.0.0.2"},
      {"rejected answer stops", {rejected, kGoodAnswer}, 1, -1, ""},
      {"answer without zero stops", {no_zero, kGoodAnswer}, 1, -1, ""},
      {"oversize is no answer", {oversize, kGoodAnswer}, 2, 2, "10.0.0.2"},
      {"none answers", {"", "", ""}, 3, -1, ""},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedNetLauncher t;
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      const std::string local = "10.0." + std::to_string(i) + ".1";
      t.sockets.own_addresses.push_back({10, 0, static_cast<std::uint8_t>(i), 1});
      if (!c.answers[i].empty()) t.sockets.answers[local] = c.answers[i];
    }
    const IPC_Address found = FindHost(t.launcher, "IPC1");
    EXPECT_EQ(t.sockets.Count("send"), c.exchanges);
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      // Each address tried is bound once on its answer port 1911; the addresses after the last
      // exchange are never mentioned.
      const int expected = static_cast<int>(i) < c.exchanges ? 1 : 0;
      EXPECT_EQ(t.sockets.Mentions("10.0." + std::to_string(i) + ".1:1911"), expected) << i;
    }
    EXPECT_EQ(found.Valid, c.valid);
    EXPECT_EQ(found.IP, c.ip);
  }
}

TEST(FindHost, AnswerWithoutZeroByteIsTraced) {
  ScriptedNetLauncher t;
  t.sockets.own_addresses = {{10, 0, 0, 1}};
  t.sockets.answers["10.0.0.1"] = "IPC1";
  EXPECT_EQ(FindHost(t.launcher, "IPC1").Valid, -1);
  // The raw answer is traced before it is refused for lacking the name's zero.
  EXPECT_TRUE(InOrder(t.trace(), {"IN: IPC1", "Answer without a zero byte, not examined"}));
}

TEST(FindHost, SearchesAtMostElevenAddresses) {
  ScriptedNetLauncher t;
  for (std::uint8_t i = 0; i < 12; ++i) t.sockets.own_addresses.push_back({10, 0, i, 1});
  FindHost(t.launcher, "IPC1");
  EXPECT_EQ(t.sockets.Count("send"), 11);
  EXPECT_EQ(t.sockets.Mentions("10.0.10.1:1911"), 1);
  EXPECT_EQ(t.sockets.Mentions("10.0.11.1"), 0);
}

TEST(FindHost, FailedLookupSearchesNothing) {
  ScriptedNetLauncher t;
  t.sockets.own_addresses = {{10, 0, 0, 1}};
  // The lookup fails, so no socket is made; start_count still ends at 2, as after a successful
  // search.
  t.sockets.Fail("gethostbyname", kWsaHostNotFound);
  EXPECT_EQ(FindHost(t.launcher, "IPC1").Valid, -1);
  EXPECT_EQ(t.sockets.Count("socket"), 0);
  EXPECT_EQ(t.sockets.start_count, 2);
}

TEST(FindHost, FailedHostNameIsTracedAndLookedUpEmpty) {
  ScriptedNetLauncher t;
  // The scripted gethostname writes no name when it fails. The trace therefore shows -1 as the
  // result and an empty HostName, and the lookup logs only the bare prefix.
  t.sockets.Fail("gethostname", kWsaEfault);
  FindHost(t.launcher, "IPC1");
  EXPECT_EQ(t.sockets.Count("gethostbyname "), 1);
  EXPECT_EQ(t.sockets.Count("gethostbyname olma-pc"), 0);
  EXPECT_TRUE(InOrder(t.trace(),
                      {"-1,", " gethostname:::" + WinsockErrorText(kWsaEfault) + " | HostName="}));
}

struct FailureCase {
  std::string call;
  // 1-based occurrence of the call among all calls of that name.
  int nth;
  int error;
  std::string error_line;
};

// Above level 4 the provider data of every start would come between; level 4 shows that
// only the error lines are written.
TEST(BroadcastQuery, FailedCallsWriteTheirErrorLineAndTheExchangeGoesOn) {
  // nth follows the order of the full call log. The exclusive option goes to s1 then s2, the binds
  // go to s2 then s1, and the four WSAAsyncSelect calls switch s1 and s2 on, then s1 and s2 off.
  // Each line therefore names the socket hit as s_out or s_in1.
  const FailureCase cases[] = {
      {"setsockopt exclusive", 1, kWsaEinval,
       "s_out  setsockopt with  SO_EXCLUSIVEADDRUSE error:::"},
      {"setsockopt exclusive", 2, kWsaEinval,
       "s_in1  setsockopt with  SO_EXCLUSIVEADDRUSE error:::"},
      {"setsockopt broadcast", 1, kWsaEnoprotoopt, "s_out  setsockopt with  SO_BROADCAST error:::"},
      {"bind", 1, kWsaEaddrinuse, "s_in1 bind error:::"},
      {"bind", 2, kWsaEaddrinuse, "s_out bind error:::"},
      {"connect", 1, kWsaEacces, "s_out connect error:::"},
      {"WSAAsyncSelect", 1, kWsaEinval, "s_out WSAAsyncSelec error:::"},
      {"WSAAsyncSelect", 2, kWsaEinval, "s_in1 WSAAsyncSelec error:::"},
      {"WSAAsyncSelect", 3, kWsaEinval, "s_out WSAAsyncSelec error:::"},
      {"WSAAsyncSelect", 4, kWsaEinval, "s_in1 WSAAsyncSelec error:::"},
      {"send", 1, kWsaEacces, "s_out send error:::"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.call + " #" + std::to_string(c.nth));
    ScriptedNetLauncher t;
    t.launcher.settings.trace_level = 4;
    t.sockets.Fail(c.call, c.error, c.nth);
    BroadcastQuery(t.launcher, "10.0.0.1", "IPC1");
    EXPECT_EQ(t.trace(), std::vector<std::string>{c.error_line + WinsockErrorText(c.error)});
    // Whatever failed, both sockets are closed and the exchange undoes its own start, leaving
    // start_count at 0.
    EXPECT_EQ(t.sockets.Count("closesocket"), 2);
    EXPECT_EQ(t.sockets.open_sockets(), 0u);
    EXPECT_EQ(t.sockets.start_count, 0);
  }
}

TEST(BroadcastQuery, FailedCallShowsItsResultInTheDetailLineToo) {
  ScriptedNetLauncher t;
  t.sockets.Fail("bind", kWsaEaddrinuse, 1);
  BroadcastQuery(t.launcher, "10.0.0.1", "IPC1");
  const std::string text = WinsockErrorText(kWsaEaddrinuse);
  // The detail line with result -1 comes first, then the error line, and the exchange goes on to
  // bind s_out.
  EXPECT_TRUE(InOrder(t.trace(), {"-1s_in bind:::" + text, "s_in1 bind error:::" + text,
                                  " 0S_out bind:::" + WinsockErrorText(0)}));
}

TEST(BroadcastQuery, FailedSocketCreationEndsTheExchangeAtOnce) {
  for (const int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    ScriptedNetLauncher t;
    t.launcher.settings.trace_level = 4;
    // nth 1 fails the sending socket before any socket exists; nth 2 fails the receiving one after
    // s1 was made. Either way the exchange returns kNoAnswer before binding anything.
    t.sockets.Fail("socket", 10024, nth);
    EXPECT_EQ(BroadcastQuery(t.launcher, "10.0.0.1", "IPC1"), kNoAnswer);
    const std::string line = std::string(nth == 1 ? "s_out" : "s_in1") +
                             " socket Error:::" + WinsockErrorText(10024) + " Function aborted";
    EXPECT_EQ(t.trace(), std::vector<std::string>{line});
    EXPECT_EQ(t.sockets.Count("bind"), 0);
    EXPECT_EQ(t.sockets.Count("send"), 0);
    // A socket made before the failure does not stay open; Windows Sockets stays started.
    EXPECT_EQ(t.sockets.open_sockets(), 0u);
    EXPECT_EQ(t.sockets.start_count, 1);
  }
}

TEST(BroadcastQuery, EmptyNameSendsTheBareHeader) {
  ScriptedNetLauncher t;
  BroadcastQuery(t.launcher, "10.0.0.1", "");
  // With no name the request is the zero byte and the empty-size header, 5 bytes in all.
  EXPECT_EQ(t.sockets.requests_sent, std::vector<std::string>{std::string("\0\x5C\0\0\0", 5)});
}

}  // namespace
}  // namespace olma
