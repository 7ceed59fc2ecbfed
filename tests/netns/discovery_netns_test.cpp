// The launcher's search against ipc-host-sim, each in a network namespace of its own, joined
// by veth pairs: the broadcasts never reach the machine's own interfaces.

#include <gtest/gtest.h>

#include <memory>

#include "fakes/temp_folder.h"
#include "netns/child_process.h"
#include "netns/netns_lab.h"
#include "netns/probe_run.h"

namespace olma {
namespace {

using testing::Background;
using testing::NetnsLab;
using testing::ProbeRun;

// Passed to ipc-host-sim as its TCP port and expected back as the port the search reports.
constexpr const char* kHostPort = "2345";
const std::string kHostSim = std::string(OLMA_BUILD_DIR) + "/ipc-host-sim";

// Each test gets a lab holding the launcher's namespace. Reach adds namespaces linked to it,
// StartHost runs ipc-host-sim in one, and Probe runs the search probe in the launcher's namespace
// and parses its report.
class DiscoveryNetnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string reason = NetnsLab::Unavailable();
    // An empty reason means namespaces can be made; otherwise the test is skipped, or it fails
    // when OLMA_REQUIRE_NETNS=1 demands them.
    if (!reason.empty()) {
      if (NetnsLab::Required()) FAIL() << reason << " (OLMA_REQUIRE_NETNS=1)";
      GTEST_SKIP() << reason;
    }
    lab_ = std::make_unique<NetnsLab>();
    launcher_ns_ = lab_->AddNamespace("l");
  }

  // A namespace reached through the launcher's next interface: the launcher's end is
  // 10.201.<n>.1, the far end 10.201.<n>.2.
  std::string Reach(const std::string& role) {
    const std::string ns = lab_->AddNamespace(role);
    const std::string subnet = "10.201." + std::to_string(++subnets_) + ".";
    lab_->Link(launcher_ns_, subnet + "1", ns, subnet + "2");
    return ns;
  }

  // ipc-host-sim answering discovery in the namespace, its TCP side on its far-end address.
  Background& StartHost(const std::string& ns, const std::vector<std::string>& options = {}) {
    // Uses the current subnets_, so StartHost must follow the Reach that made ns;
    // StartHost(Reach(...)) does this because its argument is evaluated first.
    const std::string address = "10.201." + std::to_string(subnets_) + ".2";
    std::vector<std::string> argv = {kHostSim, "--udp",   "--address",    address,
                                     "--port", kHostPort, "--exit-after", "60"};
    argv.insert(argv.end(), options.begin(), options.end());
    hosts_.push_back(std::make_unique<Background>(
        NetnsLab::Inside(ns, argv), folder_ / ("host" + std::to_string(hosts_.size()) + ".log")));
    Background& host = *hosts_.back();
    // Waiting for the listening line keeps the probe from sending before the host can receive.
    EXPECT_TRUE(host.WaitForOutput("udp: listening")) << host.Output();
    return host;
  }

  ProbeRun Probe(const std::vector<std::string>& args) {
    // The streamed message is built only when the expectation fails, so front() is only taken from
    // a non-empty list.
    EXPECT_TRUE(lab_->problems().empty()) << lab_->problems().front();
    std::vector<std::string> argv = {OLMA_SEARCH_PROBE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    // RunToEnd's default limit of 30 seconds applies.
    const testing::Finished done = testing::RunToEnd(NetnsLab::Inside(launcher_ns_, argv));
    ProbeRun run = testing::ParseProbeOutput(done.exit_status, done.out, done.err);
    EXPECT_EQ(run.exit_status, 0) << done.err;
    return run;
  }

  testing::TempFolder folder_;
  std::unique_ptr<NetnsLab> lab_;
  std::string launcher_ns_;
  int subnets_ = 0;
  // Members are destroyed in reverse order, so hosts_ goes before lab_, and folder_, declared
  // first, outlasts both.
  std::vector<std::unique_ptr<Background>> hosts_;  // stopped before the lab goes
};

struct NameCase {
  const char* what;
  std::string name;
  std::string request_hex;
};

// Names the case in test listings.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.what;
}

class FoundHostTest : public DiscoveryNetnsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FoundHostTest, AnswerGivesAddressAndPortWhereTheStatusIsAsked) {
  const NameCase& c = GetParam();
  // The status given here reappears as IPC_Status=0x200 in the expected label.
  Background& host = StartHost(Reach("h"), {"--name", "IPC7", "--status", "0x200"});

  const ProbeRun run = Probe({"search", c.name});

  // The host logs the request's bytes in hex; each case gives the bytes its name must produce, the
  // empty name included.
  EXPECT_TRUE(host.Output().find("udp: request from 10.201.1.1:1909 for \"" + c.name +
                                 "\": " + c.request_hex) != std::string::npos)
      << host.Output();
  // The only Reach made subnet 1, so the host's far end is 10.201.1.2.
  EXPECT_EQ(run["ip"], "10.201.1.2");
  EXPECT_EQ(run["port"], kHostPort);
  EXPECT_TRUE(run.Traced("Search for:" + c.name + ";"));
  EXPECT_TRUE(run.Traced(" ==> found on:10.201.1.2,"));
  EXPECT_TRUE(run.Traced(std::string(" with Port ") + kHostPort + ","));
  EXPECT_TRUE(run.Traced(" .Valid= 2,"));
  // The status was asked over TCP at the port the answer named.
  EXPECT_NE(host.Output().find("connection from 10.201.1.1"), std::string::npos);
  // A host found by its name: the report opens with the name it answered with.
  EXPECT_EQ(run["label"],
            "DHCP Name:IPC7\\nAllocated IP:10.201.1.2\\nIPC_Status=0x200  \\nIPCType=SC13 (100MB "
            "Speed) \\nUplinkSpeed: 100 MB");
  EXPECT_EQ(run["ipc_type"], "2");
}

INSTANTIATE_TEST_SUITE_P(Names, FoundHostTest,
                         ::testing::Values(NameCase{"Named", "IPC7", "49 50 43 37 00 5c 00 00 00"},
                                           NameCase{"EmptyName", "", "00 5c 00 00 00"}),
                         [](const auto& info) { return std::string(info.param.what); });

// A host that answers by broadcast (one in another subnet than the launcher's must) is found
// as on Windows, where a socket bound to an interface's address also gets its broadcasts.
TEST_F(DiscoveryNetnsTest, HostThatAnswersByBroadcastIsFound) {
  Background& host = StartHost(Reach("h"), {"--udp-reply", "broadcast"});

  const ProbeRun run = Probe({"find", "IPC1"});

  // The answer goes to the broadcast address on port 1911, not back to the request's sender.
  EXPECT_NE(host.Output().find("udp: answer to 255.255.255.255:1911 from 10.201.1.2"),
            std::string::npos)
      << host.Output();
  EXPECT_EQ(run["valid"], "2");
  EXPECT_EQ(run["ip"], "10.201.1.2");
  EXPECT_EQ(run["port"], kHostPort);
}

TEST_F(DiscoveryNetnsTest, HostBehindTheSecondAddressIsFoundAfterTheFirst) {
  // The empty namespace takes subnet 1 and the host takes subnet 2, so the search tries the empty
  // address first.
  Reach("empty");
  StartHost(Reach("h"));

  const ProbeRun run = Probe({"find", "IPC1"});

  EXPECT_EQ(run["valid"], "2");
  EXPECT_EQ(run["ip"], "10.201.2.2");
  EXPECT_EQ(run["port"], kHostPort);
  // Both addresses must appear in the trace, the second after the first.
  const int first = run.TraceIndex("find: IPC1 via IP: 10.201.1.1,");
  const int second = run.TraceIndex("find: IPC1 via IP: 10.201.2.1,");
  EXPECT_GE(first, 0);
  EXPECT_GT(second, first);
}

TEST_F(DiscoveryNetnsTest, AnswerThroughTheFirstAddressEndsTheSearchEvenWhenRejected) {
  // The rejecting host sits behind the first address; its Cmd 93 answer ends the search, so the
  // good host on subnet 2 never sees a request.
  StartHost(Reach("bad"), {"--udp-fault", "other-cmd"});
  Background& good = StartHost(Reach("good"));

  const ProbeRun run = Probe({"find", "IPC1"});

  EXPECT_EQ(run["valid"], "-1");
  EXPECT_EQ(run["ip"], "");
  EXPECT_TRUE(run.Traced("Cmd: 93  Size: 6"));
  EXPECT_FALSE(run.TraceMentions("via IP: 10.201.2.1"));
  EXPECT_EQ(good.Output().find("udp: request"), std::string::npos) << good.Output();
}

TEST_F(DiscoveryNetnsTest, WithoutAHostEachAddressTakesItsWindowAndIpIsEmptied) {
  Reach("empty1");
  Reach("empty2");

  const ProbeRun found = Probe({"find", "IPC1"});
  EXPECT_EQ(found["valid"], "-1");
  EXPECT_EQ(found["ip"], "");
  EXPECT_EQ(found["port"], "0");
  // elapsed_us holds one timing in microseconds; with two addresses the bound below is 2 × 600000
  // µs, that is 1.2 s.
  ASSERT_EQ(found.elapsed_us.size(), 1u);
  // Settle time and receive window per address, at the least.
  EXPECT_GE(found.elapsed_us[0], 2 * 600'000);

  const ProbeRun searched = Probe({"search", "IPC1"});
  EXPECT_EQ(searched["ip"], "");
  // Without a host, search reports port 1909, IPC type 0 and a label holding only the searched
  // name.
  EXPECT_EQ(searched["port"], "1909");
  EXPECT_EQ(searched["ipc_type"], "0");
  EXPECT_EQ(searched["label"], "No status requested\\nIPC1");
  EXPECT_TRUE(searched.Traced(" .Valid=-1,"));
}

struct AnswerCase {
  const char* what;
  std::vector<std::string> host_options;
  std::string valid;
  std::string port;
  std::string trace_line;  // a line the search must write; empty: none in particular
  bool answer_received;    // whether a datagram came within the window
};

// Names the case in test listings.
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.what;
}

class HostAnswerTest : public DiscoveryNetnsTest,
                       public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(HostAnswerTest, SearchReadsWhatTheHostSends) {
  const AnswerCase& c = GetParam();
  Background& host = StartHost(Reach("h"), c.host_options);

  const ProbeRun run = Probe({"find", "IPC1"});

  EXPECT_EQ(run["valid"], c.valid);
  // The address is empty exactly when valid is -1.
  EXPECT_EQ(run["ip"], c.valid == "-1" ? "" : "10.201.1.2");
  EXPECT_EQ(run["port"], c.port);
  if (!c.trace_line.empty()) {
    EXPECT_TRUE(run.Traced(c.trace_line)) << c.trace_line;
  }
  EXPECT_EQ(run.TraceMentions("s_in Recv:::"), c.answer_received);
  // In every case, the silent ones included, the host must have seen the request from port 1909.
  EXPECT_NE(host.Output().find("udp: request from 10.201.1.1:1909"), std::string::npos)
      << host.Output();
}

// Size 6 carries address and port (valid 2), while size 4 carries only the address (valid 1, port
// 0). Every other fault leaves valid -1 and port 0, and when several answers come the first one
// counts.
INSTANTIATE_TEST_SUITE_P(
    Faults, HostAnswerTest,
    ::testing::Values(
        AnswerCase{"Proper", {}, "2", kHostPort, "Cmd: 92  Size: 6  IP: 10 201 1 2", true},
        AnswerCase{
            "AddressOnly", {"--udp-size", "4"}, "1", "0", "Cmd: 92  Size: 4  IP: 10 201 1 2", true},
        AnswerCase{"OnlyItsOwnName", {"--answer-name", "OTHER"}, "-1", "0", "", false},
        AnswerCase{"Silent", {"--udp-fault", "silent"}, "-1", "0", "", false},
        AnswerCase{"Late", {"--udp-fault", "late"}, "-1", "0", "", false},
        AnswerCase{"NoZeroByte",
                   {"--udp-fault", "no-zero"},
                   "-1",
                   "0",
                   "Answer without a zero byte, not examined",
                   true},
        AnswerCase{"OtherCmd", {"--udp-fault", "other-cmd"}, "-1", "0", "Cmd: 93  Size: 6", true},
        AnswerCase{"SizeFive", {"--udp-fault", "size5"}, "-1", "0", "Cmd: 92  Size: 5", true},
        AnswerCase{"Truncated",
                   {"--udp-fault", "truncated"},
                   "-1",
                   "0",
                   "Answer too short: 8 bytes behind the name, Size 6",
                   true},
        AnswerCase{"Oversize", {"--udp-fault", "oversize"}, "-1", "0", "", false},
        AnswerCase{"SeveralFirstWins",
                   {"--udp-fault", "several"},
                   "2",
                   kHostPort,
                   "Cmd: 92  Size: 6  IP: 10 201 1 2",
                   true}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace olma
