/*
 * Runs SearchHost against a simulated host process on loopback with a fixed address, and checks
 * the report caption, the trace, the stored IPC type, how often the host was asked for its status,
 * and that the connection and the socket session end closed. The parameterized cases start the
 * host with a given status word and the type stored beforehand. The plain tests cover a refused
 * connection, an address too short to connect to, and a failing socket startup. Report lines are
 * joined by the two stored characters backslash and n, not by a real line break.
 */
#include "discovery/search_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/host_sim_process.h"
#include "net/net_test_launcher.h"
#include "platform/loopback.h"

namespace olma {
namespace {

using testing::HostSimProcess;
using testing::NetTestLauncher;

// The report's line separator as it is stored: a backslash and an n.
const std::string kBreak = "\\n";

// One host answer. It holds the status word the simulated host is started with, the IPC type
// stored before and expected after SearchHost, and how many status requests the host must have
// logged.
struct StatusCase {
  const char* what;
  std::string status_option;
  int ipc_type_before;
  int requests;
  std::string report_after_address;  // what follows "Results for:127.0.0.1\n"
  int ipc_type_after;
};

// Names the case in test listings.
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.what;
}

class SearchHostStatusTest : public ::testing::TestWithParam<StatusCase> {};

// Words 0x200 and 0x400 are answered on the first request. The word with its top bit set (negative
// as a signed 32-bit value) and the zero word are each requested 11 times, and the last answer is
// reported.
TEST_P(SearchHostStatusTest, FixedAddressIsAskedUntilAPositiveWord) {
  const StatusCase& c = GetParam();
  // A port of 0 means the host never listened, so the test stops here and prints the host's log.
  HostSimProcess host({"--status", c.status_option});
  ASSERT_NE(host.port(), 0) << host.Log();
  NetTestLauncher t;
  t.launcher.settings.ip = "127.0.0.1";
  t.launcher.settings.port = host.port();
  // Seeds the stored type, so a case can show whether SearchHost overwrites it or leaves it.
  t.launcher.search.ipc_type = c.ipc_type_before;

  SearchHost(t.launcher);

  // For 0x600 bits 9 to 11 give type number 3, which has no type line, so two separators follow
  // each other.
  const std::string report = "Results for:127.0.0.1" + kBreak + c.report_after_address;
  EXPECT_EQ(t.launcher.forms.frm1.lbl_ret.caption, report);
  EXPECT_TRUE(t.Traced(report));
  EXPECT_EQ(t.launcher.search.ipc_type, c.ipc_type_after);
  // Counts the requests on the host side, so answers repeated within one connection are seen as
  // well.
  EXPECT_EQ(host.CountLines("status request"), c.requests) << host.Log();
  // A fixed address is not searched for, and its port stays.
  EXPECT_TRUE(t.Traced("Fixed_IP_ADRESS:::127.0.0.1"));
  // With a fixed address no search runs, so neither search trace line may appear.
  EXPECT_EQ(t.CountTraced("Search for:"), 0);
  EXPECT_EQ(t.CountTraced("find:"), 0);
  EXPECT_EQ(t.launcher.settings.port, host.port());
  EXPECT_TRUE(t.Traced("Check settings OLMA <> registy --127.0.0.1--"));
  // The connection is closed again, and so is the session.
  EXPECT_EQ(t.CountTraced("Close Connection beendet"), 1);
  EXPECT_FALSE(t.launcher.net.winsock_started);
}

INSTANTIATE_TEST_SUITE_P(
    Words, SearchHostStatusTest,
    ::testing::Values(StatusCase{"Sc13OnTheFirstRequest", "0x200", 0, 1,
                                 "IPC_Status=0x200  " + kBreak + "IPCType=SC13 (100MB Speed) " +
                                     kBreak + "UplinkSpeed: 100 MB",
                                 2},
                      StatusCase{"W5100", "0x400", 0, 1,
                                 "IPC_Status=0x400  " + kBreak + "IPCType=W5100 (100MB Speed) " +
                                     kBreak + "UplinkSpeed: 100 MB",
                                 3},
                      StatusCase{"TypeNumberThreeLeavesTheType", "0x600", 3, 1,
                                 "IPC_Status=0x600  " + kBreak + kBreak + "UplinkSpeed: 100 MB", 3},
                      StatusCase{"TypeNumberSevenNeverSetsZero", "0xE11", 0, 1,
                                 "IPC_Status=0xE11  " + kBreak + kBreak + "UplinkSpeed: 100 MB", 0},
                      StatusCase{"NegativeWordIsPolledElevenTimes", "0x80000200", 0, 11,
                                 "IPC_Status=0x80000200  " + kBreak +
                                     "IPCType=SC13 (100MB Speed) " + kBreak + "UplinkSpeed: 100 MB",
                                 2},
                      StatusCase{"ZeroWordIsPolledElevenTimesAndNamesSc12", "0", 2, 11,
                                 "IPC_Status=0x0  " + kBreak + "IPCType=SC12 (10MB Speed) " +
                                     kBreak + "UplinkSpeed: 10 MB",
                                 1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SearchHost, RefusedConnectionIsReportedAndClosed) {
  NetTestLauncher t;
  t.launcher.settings.ip = "127.0.0.1";
  // A loopback port that nothing listens on, so connect is refused at once.
  t.launcher.settings.port = testing::ClosedLoopbackPort();
  t.launcher.search.ipc_type = 3;

  SearchHost(t.launcher);

  EXPECT_EQ(t.launcher.forms.frm1.lbl_ret.caption, "Could not connect to:127.0.0.1");
  EXPECT_EQ(t.launcher.net.connection_socket, kInvalidSocket);
  EXPECT_EQ(t.CountTraced("Close Connection beendet"), 1);
  EXPECT_EQ(t.CountTraced("Results for:"), 0);
  // A failed connection leaves the stored type as it was.
  EXPECT_EQ(t.launcher.search.ipc_type, 3);
}

// A lone dot still counts as a fixed address, but no socket is made for it, yet the close step is
// traced once.
TEST(SearchHost, DotAloneIsFixedButTooShortToConnect) {
  NetTestLauncher t;
  t.launcher.settings.ip = ".";

  SearchHost(t.launcher);

  EXPECT_TRUE(t.Traced("Fixed_IP_ADRESS:::."));
  EXPECT_EQ(t.launcher.forms.frm1.lbl_ret.caption, "No status requested" + kBreak + ".");
  EXPECT_EQ(t.sockets.sockets_made, 0);
  EXPECT_EQ(t.CountTraced("Close Connection beendet"), 1);
  EXPECT_EQ(t.launcher.search.ipc_type, 0);
}

// With the socket startup failing, no socket is made and the close step is never reached, unlike
// the too-short address.
TEST(SearchHost, WithoutWindowsSocketsNothingIsAskedOrClosed) {
  NetTestLauncher t;
  t.launcher.settings.ip = "127.0.0.1";
  t.sockets.startup_failure = kWsaVernotsupported;

  SearchHost(t.launcher);

  EXPECT_EQ(t.launcher.forms.frm1.lbl_ret.caption, "No status requested" + kBreak + "127.0.0.1");
  EXPECT_EQ(t.sockets.sockets_made, 0);
  EXPECT_EQ(t.CountTraced("Close Connection beendet"), 0);
}

}  // namespace
}  // namespace olma
