/*
 * Runs the built ipc-host-sim from a fresh temporary folder and checks how it handles a bad
 * command line. Every malformed or out-of-range option must end the run with status 64, exactly
 * one line on stderr and nothing on stdout. An address that is well formed as an option but is no
 * IPv4 address instead ends with status 1 and names the address in its message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fakes/run_program.h"
#include "fakes/temp_folder.h"

namespace olma {
namespace {

using testing::RunIn;
using testing::TempFolder;

const std::string kHostSim = std::string(OLMA_BUILD_DIR) + "/ipc-host-sim";

TEST(HostSimCommandLine, WrongOptionsEndWithOneLineAndStatus64) {
  TempFolder folder;
  // Each string is appended to the command as written, so an option given without its value, such
  // as "--status" or "--address", tests a missing argument as well as a bad one.
  for (const std::string options :
       {"--fault bogus", "--port 65536", "--port -1", "--status 0x100000000", "--status",
        "--long-size 134", "--delay 12ms", "--exit-after 0", "--address", "--listen",
        "--udp-size 5", "--udp-fault quiet", "--udp-address 10.0.0", "--udp-address 10.0.0.256",
        "--udp-address 10.0.0.01", "--udp-delay -1", "--udp-answers 1", "--answer-name"}) {
    SCOPED_TRACE(options);
    const auto run = RunIn(folder.path(), kHostSim + " " + options);
    EXPECT_EQ(run.status, 64);
    // Counting newlines pins the message to a single line, so a usage dump or a second diagnostic
    // would fail here.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

TEST(HostSimCommandLine, AnAddressThatIsNoIpv4AddressIsRefused) {
  TempFolder folder;
  // Port 0 is passed so that only the host name can be the cause of the refusal.
  const auto run = RunIn(folder.path(), kHostSim + " --address olma-host --port 0");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("olma-host is no IPv4 address"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace olma
