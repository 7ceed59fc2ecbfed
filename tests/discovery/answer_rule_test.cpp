/*
 * Checks the firewall rule that opens the answer port for the discovery search. A search adds the
 * rule once, after the computer's own addresses are looked up and before the exchange opens its
 * first socket. CloseAnswerPort removes it once, and so does the end of MainProgram when a rule
 * was added. The fake firewall's flags make it refuse elevation, adding or removing; each refusal
 * is traced, while the search still finds its host and sends its one request.
 */
#include "discovery/answer_rule.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/main_loop.h"
#include "discovery/find_host.h"
#include "discovery/scripted_net_launcher.h"
#include "fakes/fake_firewall.h"
#include "fakes/test_launcher.h"

namespace olma {
namespace {

using testing::FakeFirewall;
using testing::ScriptedNetLauncher;

const std::string kGoodAnswer = std::string("IPC1\0\x5C\0\x06\0\x0A\0\0\x02\x75\x07", 15);
// Answers come to UDP port 1911; the rule bears the product's name.
const std::string kAdd = "firewall add " + std::string(kAnswerRuleName) + " UDP 1911";
const std::string kRemove = "firewall remove " + std::string(kAnswerRuleName);

struct FirewalledSearch : ScriptedNetLauncher {
  // The fake firewall logs into sockets.calls, so its add and remove lines can be ordered against
  // the socket calls in one log. One own address answered with kGoodAnswer makes the first
  // exchange succeed.
  FirewalledSearch() : firewall(sockets.calls) {
    launcher.platform.firewall = &firewall;
    sockets.own_addresses = {{10, 0, 0, 1}};
    sockets.answers["10.0.0.1"] = kGoodAnswer;
  }
  bool Traced(const std::string& line) const {
    return std::find(trace().begin(), trace().end(), line) != trace().end();
  }
  // Counts exact matches in the shared log, firewall lines included.
  long Calls(const std::string& call) const {
    return std::count(sockets.calls.begin(), sockets.calls.end(), call);
  }
  FakeFirewall firewall;
};

TEST(AnswerRule, IsAddedOnceJustBeforeTheFirstBroadcastAndRemovedOnceAtTheEnd) {
  FirewalledSearch t;
  EXPECT_EQ(FindHost(t.launcher, "IPC1").Valid, 2);
  // A search of the next pass adds no second rule.
  FindHost(t.launcher, "IPC1");

  const auto& calls = t.sockets.calls;
  // Iterators into one vector compare by position, so each EXPECT_LT checks that one call came
  // before another; a call never logged gives end() and sorts last.
  const auto add = std::find(calls.begin(), calls.end(), kAdd);
  ASSERT_NE(add, calls.end());
  // After the computer's own addresses are known, before the exchange opens a socket.
  EXPECT_LT(std::find(calls.begin(), calls.end(), "gethostbyname olma-pc"), add);
  EXPECT_LT(add, std::find(calls.begin(), calls.end(), "socket s1"));
  EXPECT_EQ(t.Calls(kAdd), 1);
  EXPECT_TRUE(t.Traced("Firewall rule added: " + std::string(kAnswerRuleName) +
                       ", UDP port 1911 in from the local subnet"));

  // The second call finds the rule gone and makes no further remove.
  CloseAnswerPort(t.launcher);
  CloseAnswerPort(t.launcher);
  EXPECT_EQ(t.Calls(kRemove), 1);
  EXPECT_EQ(calls.back(), kRemove);
  EXPECT_TRUE(t.Traced("Firewall rule removed: " + std::string(kAnswerRuleName)));
}

// Whatever the firewall does, the search goes on and finds its host.
TEST(AnswerRule, AFailureIsTracedAndNeverStopsTheSearch) {
  const std::string name(kAnswerRuleName);
  struct Case {
    bool elevated;
    bool adds;
    bool removes;
    std::vector<std::string> firewall_calls;
    std::vector<std::string> trace;
  };
  // In order: not elevated makes no firewall call at all, a refused add is never followed by a
  // remove, and a refused remove is still attempted after a good add.
  const Case cases[] = {
      {false, true, true, {}, {"Firewall rule not added (not elevated): " + name}},
      {true, false, true, {kAdd}, {"Firewall rule not added: " + name + ": access denied"}},
      {true,
       true,
       false,
       {kAdd, kRemove},
       {"Firewall rule not removed: " + name + ": access denied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.elevated << c.adds << c.removes);
    FirewalledSearch t;
    t.firewall.elevated = c.elevated;
    t.firewall.adds = c.adds;
    t.firewall.removes = c.removes;

    EXPECT_EQ(FindHost(t.launcher, "IPC1").Valid, 2);
    EXPECT_EQ(t.sockets.Count("send"), 1);
    CloseAnswerPort(t.launcher);

    std::vector<std::string> firewall_calls;
    for (const std::string& call : t.sockets.calls) {
      // rfind at position 0 tests for the prefix, keeping only the firewall lines of the log.
      if (call.rfind("firewall", 0) == 0) firewall_calls.push_back(call);
    }
    EXPECT_EQ(firewall_calls, c.firewall_calls);
    for (const std::string& line : c.trace) EXPECT_TRUE(t.Traced(line)) << line;
  }
}

TEST(AnswerRule, ASearchWithoutAnAddressToBroadcastFromLeavesTheFirewallAlone) {
  FirewalledSearch t;
  // Without an own address no exchange is made, so nothing is added and nothing removed.
  t.sockets.own_addresses.clear();
  FindHost(t.launcher, "IPC1");
  CloseAnswerPort(t.launcher);
  EXPECT_EQ(t.Calls(kAdd) + t.Calls(kRemove), 0);
}

// The run ends by a verdict here; the rule added earlier in it goes all the same.
TEST(AnswerRule, IsRemovedWhenTheLauncherEnds) {
  testing::TestLauncher t;  // no Data.dat: the package verdict ends the run
  std::vector<std::string> calls;
  FakeFirewall firewall(calls);
  t.launcher.platform.firewall = &firewall;
  // Marks a rule as added earlier in the run, so ending the launcher alone must remove it, leaving
  // a log of that single remove.
  t.launcher.search.answer_rule_added = true;

  EXPECT_EQ(MainProgram(t.launcher), kExitDescriptorVerdict);
  EXPECT_EQ(calls, std::vector<std::string>{kRemove});
}

}  // namespace
}  // namespace olma
