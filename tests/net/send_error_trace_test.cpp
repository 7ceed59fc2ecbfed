/*
 * Checks that TraceSendError writes the fake socket layer's last error as a WINSOCK_ERROR line,
 * adds an explanation line only for codes that have one (10054 here, not 10060 or 0), and returns
 * that same code.
 */
#include "net/send_error_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/test_launcher.h"

namespace olma {
namespace {

using testing::TestLauncher;

TEST(TraceSendError, WritesTheCodeAndAnyExplanationAndReturnsTheCode) {
  struct Case {
    int code;
    std::vector<std::string> lines;
  } cases[] = {
      {10054,
       {"*** WINSOCK_ERROR *** : 10054,", "The virtual circuit was reset by the remote side."}},
      {10060, {"*** WINSOCK_ERROR *** : 10060,"}},
      {0, {"*** WINSOCK_ERROR *** : 0,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TestLauncher t;
    t.sockets.last_error = c.code;
    EXPECT_EQ(TraceSendError(t.launcher), c.code);
    EXPECT_EQ(t.trace(), c.lines);
  }
}

}  // namespace
}  // namespace olma
