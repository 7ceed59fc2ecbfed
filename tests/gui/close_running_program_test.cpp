// The product program that is still running, as a real window of another program on the
// display, closed by a pass of the launcher on the desktop.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/launcher.h"
#include "core/pass_steps.h"
#include "core/settings.h"
#include "fakes/probe_sockets.h"
#include "fakes/test_launcher.h"
#include "gui/x_client.h"
#include "gui/xvfb_display.h"
#include "platform/fltk/fltk_toolkit.h"
#include "platform/x11/x11_window_list.h"

namespace olma {
namespace {

using testing::OtherProgramWindow;

constexpr int kPatienceMs = 10000;
// Long enough for a close request that was sent to arrive.
constexpr int kNoRequestMs = 500;

TEST(CloseRunningProgramOnDesktop, SendsTheCloseRequestByExactMatchOrThroughTheTitleWalk) {
  OLMA_NEED_DISPLAY();
  testing::TempFolder folder;
  folder.Write("OLMA5.exe", "MZ");
  MemoryRegistry registry;
  testing::FolderFiles files(folder.path());
  PosixShell shell(folder.path());
  PosixProcesses processes;
  testing::FakeSystemQuery system_query;
  PosixClock clock;
  std::string reason;
  auto toolkit = FltkToolkit::Open(clock, reason);
  ASSERT_TRUE(toolkit) << reason;
  PosixSockets real_sockets;
  real_sockets.AttachToolkit(toolkit.get());
  testing::ProbeSockets sockets(real_sockets);
  FltkToolkit* forms = toolkit.get();
  auto window_list =
      X11WindowList::Open([forms](WindowHandle handle) { return forms->NativeWindow(handle); });
  ASSERT_TRUE(window_list);
  Launcher launcher(Platform{registry, files, clock, shell, *toolkit, sockets, processes,
                             system_query, *window_list});
  InitSettings(launcher);
  launcher.settings.prog_path = folder.path() + "/";
  testing::XClient x;

  struct Case {
    const char* window_class;
    const char* title;
    bool closed;
  };
  const Case cases[] = {
      {"RTClass", "O.L.M.A. 5", true},             // exact class and title
      {"Viewer", "Messung 3 - O.L.M.A. 5", true},  // only the walk finds it
      {"RTClass", "O.L.M.A. 4", false},            // neither
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    OtherProgramWindow program(x, c.window_class, c.title);
    // The pass shows the wait form, above the windows already open, before it closes
    // programs; the walk starts there.
    toolkit->HideForm(launcher.forms.frm2);
    toolkit->DoEvents();
    toolkit->ShowForm(launcher.forms.frm2);
    toolkit->DoEvents();
    CloseRunningProgram(launcher, "OLMA5.exe", "OLMA5 schließen", "RTClass", "O.L.M.A. 5");
    EXPECT_EQ(program.AwaitCloseRequest(c.closed ? kPatienceMs : kNoRequestMs), c.closed);
  }
  EXPECT_EQ(
      std::count(launcher.trace.lines().begin(), launcher.trace.lines().end(), "OLMA5 schließen"),
      3);
}

}  // namespace
}  // namespace olma
