// Whole passes of the built launcher against an IPC host on loopback: which host boxes the
// person is shown, what the answers do, and how the run ends.
#include <gtest/gtest.h>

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

namespace olma {
namespace {

using testing::RunIn;
using testing::TempFolder;

const std::string kLauncher = OLMA_SETUP_BINARY;
constexpr char kAcceptedSystem[] =
    R"({"Win32_OperatingSystem": [{"Caption": "Microsoft Windows 10 Pro", )"
    R"("OSArchitecture": "64-Bit", "OSLanguage": 1031}]})";

// Each box as its caption, its first line and the answer it got.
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

// The other hosts with each answer are scenarios of the table (tests/scenarios); this one
// needs a host that answers once only. The repeated search cannot connect, so IPC_Type keeps
// SC12 and its box comes again.
TEST(HostVerdictsRun, AnSc12GoneAfterItsFirstAnswerShowsItsBoxAgain) {
  TempFolder medium;
  TempFolder machine;
  medium.Write("Data.dat", testing::PackageBytes("program"));
  machine.Write("system.json", kAcceptedSystem);
  const testing::HostSimProcess host({"--status", "0"});
  ASSERT_NE(host.port(), 0);
  const testing::OneConnectionRelay relay(host.port());
  machine.Write("HKLM.reg", testing::LoopbackHostStore("\"Port\"=\"" +
                                                       std::to_string(relay.port()) + "\"\r\n"));

  const auto run = RunIn(medium.path(), kLauncher + " --ui none --machine '" + machine.path() +
                                            "' --answer 'Wrong IPC=Yes'");
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(BoxesShown(run.err),
            (std::vector<std::string>{"Wrong IPC: This OLMA Version did not -> Yes",
                                      "Wrong IPC: This OLMA Version did not -> No"}))
      << run.err;
  EXPECT_EQ(CountOf(run.err, "trace: Fixed_IP_ADRESS:::127.0.0.1\n"), 2);
  EXPECT_EQ(CountOf(run.err, "trace: Results for:"), 1) << run.err;
  EXPECT_NE(run.err.find("trace: Results for:127.0.0.1\\nIPC_Status=0x0  \\nIPCType=SC12 (10MB "
                         "Speed) \\nUplinkSpeed: 10 MB\n"),
            std::string::npos)
      << run.err;
  // A word of 0 keeps the polling going to its end.
  EXPECT_EQ(host.CountLines(": status request"), 11) << host.Log();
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
