// Whole passes of the built launcher against an IPC host on loopback: which host boxes the
// person is shown, what the answers do, and how the run ends.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "fakes/loopback_store.h"
#include "fakes/package_bytes.h"
#include "fakes/run_program.h"
#include "fakes/temp_folder.h"
#include "fakes/test_launcher.h"
#include "net/host_sim_process.h"
#include "net/one_connection_relay.h"
#include "platform/loopback.h"

namespace olma {
namespace {

using testing::RunIn;
using testing::TempFolder;

const std::string kLauncher = OLMA_SETUP_BINARY;
constexpr char kAcceptedSystem[] =
    R"({"Win32_OperatingSystem": [{"Caption": "Microsoft Windows 10 Pro", )"
    R"("OSArchitecture": "64-Bit", "OSLanguage": 1031}]})";

// Each box as its caption, its first line and the answer it got.
constexpr char kNoHostYes[] = "No IPC found: Coud not find the IPC host. -> Yes";
constexpr char kNoHostNo[] = "No IPC found: Coud not find the IPC host. -> No";
constexpr char kSc12Yes[] = "Wrong IPC: This OLMA Version did not -> Yes";
constexpr char kSc12No[] = "Wrong IPC: This OLMA Version did not -> No";
constexpr char kSc13Yes[] = "Wrong IPC: This OLMA Version is not -> Yes";
constexpr char kSc13No[] = "Wrong IPC: This OLMA Version is not -> No";

std::vector<std::string> BoxesShown(const std::string& printed) {
  std::vector<std::string> boxes;
  std::istringstream lines(printed);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("[message box] ", 0) != 0) continue;
    std::string box = line.substr(14);
    if (std::getline(lines, line)) box += ": " + line.substr(2);
    while (std::getline(lines, line) && line.rfind("  -> ", 0) != 0) {
    }
    boxes.push_back(box + " " + line.substr(2));
  }
  return boxes;
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

enum class Host {
  kNone,           // nothing listens on the port
  kAnswering,      // the simulator answers every search
  kAnsweringOnce,  // the simulator answers the first search; the port is closed after it
};

struct HostCase {
  std::string name;
  Host host;
  std::string status_word;
  std::string answers;
  std::vector<std::string> boxes;
  int status;
  int searches;
  int status_requests;  // that reached the host
  std::string report;   // the traced status report, when one is made
};

TEST(HostVerdictsRun, EachHostWithEachAnswer) {
  const std::string sc12_report =
      "Results for:127.0.0.1\\nIPC_Status=0x0  \\nIPCType=SC12 (10MB Speed) \\n"
      "UplinkSpeed: 10 MB";
  const std::string sc13_report =
      "Results for:127.0.0.1\\nIPC_Status=0x200  \\nIPCType=SC13 (100MB Speed) \\n"
      "UplinkSpeed: 100 MB";
  const HostCase cases[] = {
      {"no host: Yes searches again, then No goes on to the main form",
       Host::kNone,
       "",
       "--answer 'No IPC found=Yes'",
       {kNoHostYes, kNoHostNo},
       5,
       2,
       0,
       ""},
      // A word of 0 keeps the polling going to its end.
      {"SC12: No ends", Host::kAnswering, "0", "", {kSc12No}, 4, 1, 11, sc12_report},
      // The repeated search cannot connect, so IPC_Type keeps SC12 and its box comes again.
      {"SC12: Yes, then no host, then No ends",
       Host::kAnsweringOnce,
       "0",
       "--answer 'Wrong IPC=Yes'",
       {kSc12Yes, kSc12No},
       4,
       2,
       11,
       sc12_report},
      {"SC13: Yes installs without searching again",
       Host::kAnswering,
       "0x200",
       "--answer 'Wrong IPC=Yes'",
       {kSc13Yes},
       5,
       1,
       1,
       sc13_report},
      {"SC13: No ends", Host::kAnswering, "0x200", "", {kSc13No}, 4, 1, 1, sc13_report},
      {"W5100: no box",
       Host::kAnswering,
       "0x400",
       "",
       {},
       5,
       1,
       1,
       "Results for:127.0.0.1\\nIPC_Status=0x400  \\nIPCType=W5100 (100MB Speed) \\n"
       "UplinkSpeed: 100 MB"},
      // Type number 3 names no host processor: judged as no host at all.
      {"unknown type: no host, No goes on",
       Host::kAnswering,
       "0x600",
       "",
       {kNoHostNo},
       5,
       1,
       1,
       "Results for:127.0.0.1\\nIPC_Status=0x600  \\n\\nUplinkSpeed: 100 MB"},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder medium;
    TempFolder machine;
    medium.Write("Data.dat", testing::PackageBytes("program"));
    machine.Write("system.json", kAcceptedSystem);
    std::optional<testing::HostSimProcess> host;
    std::optional<testing::OneConnectionRelay> relay;
    std::uint16_t port = testing::ClosedLoopbackPort();
    if (c.host != Host::kNone) {
      host.emplace(std::vector<std::string>{"--status", c.status_word});
      ASSERT_NE(host->port(), 0);
      port = host->port();
    }
    if (c.host == Host::kAnsweringOnce) {
      relay.emplace(port);
      port = relay->port();
    }
    machine.Write("HKLM.reg",
                  testing::LoopbackHostStore("\"Port\"=\"" + std::to_string(port) + "\"\r\n"));

    const auto run = RunIn(
        medium.path(), kLauncher + " --ui none --machine '" + machine.path() + "' " + c.answers);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(BoxesShown(run.err), c.boxes) << run.err;
    EXPECT_EQ(CountOf(run.err, "trace: Fixed_IP_ADRESS:::127.0.0.1\n"), c.searches);
    // The box names the host settings that the search was given.
    EXPECT_EQ(CountOf(run.err, "  OLMA_IP=127.0.0.1 Port=" + std::to_string(port) + "\n"),
              CountOf(run.err, "[message box] No IPC found\n"));
    EXPECT_EQ(CountOf(run.err, "trace: Results for:"), c.report.empty() ? 0 : 1) << run.err;
    if (!c.report.empty()) {
      EXPECT_NE(run.err.find("trace: " + c.report + "\n"), std::string::npos) << run.err;
    }
    if (host) {
      EXPECT_EQ(host->CountLines(": status request"), c.status_requests) << host->Log();
    }
  }
}

// The headless toolkit noting in order when the trace window opens or closes and when a box
// comes.
class NotingToolkit : public HeadlessToolkit {
 public:
  using HeadlessToolkit::HeadlessToolkit;
  MessageBoxAnswer MessageBox(const std::string& text, const std::string& caption,
                              MessageBoxButtons buttons) override {
    events.push_back("box " + caption);
    return HeadlessToolkit::MessageBox(text, caption, buttons);
  }
  void ShowTraceWindow(bool shown) override {
    events.push_back(shown ? "trace window shown" : "trace window hidden");
    HeadlessToolkit::ShowTraceWindow(shown);
  }
  std::vector<std::string> events;
};

TEST(HostVerdictsPass, ATickedTraceBoxOpensTheTraceWindowBeforeTheHostBox) {
  const testing::HostSimProcess host({"--status", "0x200"});
  ASSERT_NE(host.port(), 0);
  PosixClock clock;
  std::ostringstream out;
  std::ostringstream err;
  NotingToolkit toolkit({}, clock, out, err);
  testing::TestLauncher t({}, testing::Ticks::kLive);
  // The test launcher's machine, seen through the noting toolkit.
  t.real_sockets.AttachToolkit(&toolkit);
  Launcher launcher(Platform{t.registry, t.files, t.ticking, t.shell, toolkit, t.sockets,
                             t.processes, t.system_query, t.window_list});
  t.medium.Write("Data.dat", testing::PackageBytes("program"));
  t.registry.WriteText(kProductKey, "Port", std::to_string(host.port()));
  // While the wait form shows, the person ticks the trace box and closes the trace window
  // that it opened; the box stays ticked.
  toolkit.PostUserAction([&] {
    launcher.forms.frm1.chk1.Toggle();
    toolkit.ShowTraceWindow(false);
  });

  EXPECT_EQ(MainProgram(launcher), kExitHostVerdict) << err.str();
  EXPECT_EQ(toolkit.events, (std::vector<std::string>{"trace window shown", "trace window hidden",
                                                      "trace window shown", "box Wrong IPC"}));
  EXPECT_EQ(host.CountLines(": status request"), 1);
}

}  // namespace
}  // namespace olma
