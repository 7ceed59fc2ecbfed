#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/launcher.h"
#include "core/main_loop.h"
#include "core/run_flag.h"
#include "fakes/package_bytes.h"
#include "fakes/probe_sockets.h"
#include "fakes/test_launcher.h"
#include "gui/background_program.h"
#include "gui/form_widgets.h"
#include "gui/ui_thread_probe.h"
#include "gui/x_client.h"
#include "gui/xvfb_display.h"
#include "net/host_sim_process.h"
#include "platform/fltk/fltk_toolkit.h"
#include "platform/fltk/twips.h"

namespace olma {
namespace {

using testing::TempFolder;

const std::string kLauncher = OLMA_SETUP_BINARY;
const std::string kMainFormTitle = "Install OLMA Version 5.3";
constexpr int kPatienceMs = 20000;
constexpr std::string_view kW5100Status = "0x400";

// What a person's installation starts from: a medium with the package (its setup program
// writes the words it is called with to setup-args) and an install.ini that skips the
// operating-system check; a machine whose settings name the IPC host on loopback; and that
// host, a W5100, so that no verdict box stands between the person and the main form.
struct DesktopInstallation {
  DesktopInstallation() {
    base.Write("medium/Data.dat", testing::PackageBytes("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                                            base / "setup-args" + "'\n",
                                                        "OLMA", "5.3"));
    base.Write("medium/install.ini", "[Setup]\r\nCheck_OS_Version=0\r\n");
    base.Write("medium/Please_Read.pdf", "%PDF-1.4\n");
    base.Write("machine/HKLM.reg",
               "Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n"
               "\"IP\"=\"127.0.0.1\"\r\n\"Port\"=\"" +
                   std::to_string(host.port()) + "\"\r\n");
    // Documents open here instead of in a viewer.
    base.Write("bin/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + base / "opened" + "'\n");
    std::filesystem::permissions(base / "bin/xdg-open", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(base / "temp");
  }

  std::string medium() const { return base / "medium"; }
  // The launcher as the person starts it on the medium.
  std::string Command(const std::string& options) const {
    return "env TMPDIR='" + base / "temp" + "' PATH='" + base / "bin" + "':\"$PATH\" " + kLauncher +
           " " + options + " --machine '" + base / "machine" + "'";
  }

  TempFolder base;
  testing::HostSimProcess host{{"--status", std::string(kW5100Status)}};
};

std::string ArtifactPath(const std::string& name) {
  std::filesystem::create_directories(OLMA_ARTIFACT_DIR);
  return std::string(OLMA_ARTIFACT_DIR) + "/" + name;
}

// Moves the pointer to the middle of a control of the window and clicks there.
void ClickOn(Window window, const Control& control) {
  testing::Xdotool("mousemove --window " + std::to_string(window) + " " +
                   std::to_string(Pixels(control.left_twips + control.width_twips / 2)) + " " +
                   std::to_string(Pixels(control.top_twips + control.height_twips / 2)) +
                   " click 1");
}

// Opens the language box with the pointer and takes the item below the chosen one, once
// its menu shows; returns when the menu has gone again.
::testing::AssertionResult ChooseNextLanguage(testing::XClient& person, Window main_form,
                                              const MainForm& design) {
  ClickOn(main_form, design.cb1);
  const Window menu = person.AwaitMenu(kPatienceMs);
  if (menu == 0) return ::testing::AssertionFailure() << "the language box shows no menu";
  testing::Xdotool("key Down Return");
  if (!person.AwaitHidden(menu, kPatienceMs)) {
    return ::testing::AssertionFailure() << "the language menu stays open";
  }
  return ::testing::AssertionSuccess();
}

class LauncherOnDesktop : public ::testing::TestWithParam<const char*> {};

TEST_P(LauncherOnDesktop, ShowsTheMainFormAndEndsWhenThePersonClosesIt) {
  OLMA_NEED_DISPLAY();
  DesktopInstallation installation;
  ASSERT_NE(installation.host.port(), 0);
  testing::BackgroundProgram launcher(installation.medium(), installation.Command(GetParam()));
  testing::XClient person;
  const Window main_form = person.AwaitTopLevel(kMainFormTitle, kPatienceMs);
  ASSERT_NE(main_form, 0u) << launcher.Errors();
  person.RequestClose(main_form);
  EXPECT_EQ(launcher.Wait(kPatienceMs), kExitClosedWithoutStart) << launcher.Errors();
  EXPECT_GE(installation.host.CountLines("status request"), 1) << installation.host.Log();
}

INSTANTIATE_TEST_SUITE_P(UiChoice, LauncherOnDesktop, ::testing::Values("--ui gui", "--ui auto"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(5);
                         });

// The whole way of a person's installation: English chosen in the language box, start
// pressed; the setup program runs in English, the read-me opens and the launcher ends.
TEST(LauncherPerson, PressingStartRunsTheHandOffToTheEnd) {
  OLMA_NEED_DISPLAY();
  DesktopInstallation installation;
  ASSERT_NE(installation.host.port(), 0);
  testing::BackgroundProgram launcher(installation.medium(), installation.Command("--ui gui"));
  testing::XClient person;
  const Window main_form = person.AwaitTopLevel(kMainFormTitle, kPatienceMs);
  ASSERT_NE(main_form, 0u) << launcher.Errors();
  const MainForm design;
  ASSERT_TRUE(ChooseNextLanguage(person, main_form, design));
  ClickOn(main_form, design.cmd1);

  EXPECT_EQ(launcher.Wait(kPatienceMs), kExitHandoffDone) << launcher.Errors();
  EXPECT_EQ(testing::ReadFileBytes(installation.base / "setup-args"), "/l=English\n");
  EXPECT_EQ(testing::ReadFileBytes(installation.base / "opened"),
            installation.medium() + "/Please_Read.pdf\n");
  EXPECT_EQ(person.FindTopLevel(kMainFormTitle), 0u);
}

// /passive: the windows are shown and nobody is asked. The start button is pressed for the
// person; a box takes its default answer at once instead of waiting on the screen.
TEST(LauncherPassive, ShowsTheFormsAndRunsThroughWithoutAPerson) {
  OLMA_NEED_DISPLAY();
  DesktopInstallation installation;
  ASSERT_NE(installation.host.port(), 0);
  testing::BackgroundProgram launcher(installation.medium(),
                                      installation.Command("/PASSIVE /lang:EN"));
  testing::XClient person;
  EXPECT_NE(person.AwaitTopLevel(kMainFormTitle, kPatienceMs), 0u) << launcher.Errors();
  EXPECT_EQ(launcher.Wait(kPatienceMs), kExitHandoffDone) << launcher.Errors();
  EXPECT_EQ(testing::ReadFileBytes(installation.base / "setup-args"), "/l=English\n");

  std::filesystem::remove(installation.base / "medium/Data.dat");
  testing::BackgroundProgram without_package(installation.medium(),
                                             installation.Command("-passive"));
  EXPECT_EQ(without_package.Wait(kPatienceMs), kExitDescriptorVerdict);
  EXPECT_NE(without_package.Errors().find("[message box] Error\n  Wrong install.dat"),
            std::string::npos)
      << without_package.Errors();
}

// The highest shown top-level window of the display (no window manager runs there).
Window TopShownWindow(Display* display) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XSync(display, False);
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return 0;
  }
  Window top = 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      top = children[i];
    }
  }
  if (children != nullptr) XFree(children);
  return top;
}

// A second start while another program's window covers the main form: it ends at once with
// status 8, and the main form is on top again.
TEST(LauncherOnDesktopTwice, ASecondStartBringsTheMainFormToTheTop) {
  OLMA_NEED_DISPLAY();
  DesktopInstallation installation;
  ASSERT_NE(installation.host.port(), 0);
  testing::BackgroundProgram first(installation.medium(), installation.Command("--ui gui"));
  testing::XClient person;
  const Window main_form = person.AwaitTopLevel(kMainFormTitle, kPatienceMs);
  ASSERT_NE(main_form, 0u) << first.Errors();
  const testing::OtherProgramWindow editor(person, "Editor", "Notes");
  ASSERT_EQ(TopShownWindow(person.display()), editor.id());

  testing::BackgroundProgram second(installation.medium(), installation.Command("--ui gui"));
  EXPECT_EQ(second.Wait(kPatienceMs), kExitAnotherCopy) << second.Errors();
  EXPECT_EQ(TopShownWindow(person.display()), main_form);

  person.RequestClose(main_form);
  EXPECT_EQ(first.Wait(kPatienceMs), kExitClosedWithoutStart) << first.Errors();
}

// What the main form shows on the screen.
struct MainFormOnScreen {
  std::string revision;
  std::string language;
  std::string start;
};

MainFormOnScreen ReadScreen(const FltkToolkit& toolkit, const MainForm& frm1) {
  auto label = [&](const Control& control) {
    Fl_Widget* widget = testing::WidgetOf(toolkit, frm1, control);
    return widget && widget->label() ? std::string(widget->label()) : std::string();
  };
  return {label(frm1.lbl1), label(frm1.lbl4), label(frm1.cmd1)};
}

// The launcher runs here on the test's thread as in the program; another thread acts as
// the person with the pointer and keyboard, and looks at the widgets from the launcher's
// thread.
TEST(LauncherPerson, ChoosingEnglishChangesLabelButtonAndRevisionLineAtOnce) {
  OLMA_NEED_DISPLAY();
  DesktopInstallation installation;
  ASSERT_NE(installation.host.port(), 0);
  MemoryRegistry registry;
  registry.WriteText(kProductKey, "IP", "127.0.0.1");
  registry.WriteText(kProductKey, "Port", std::to_string(installation.host.port()));
  testing::FolderFiles files(installation.medium());
  PosixShell shell(installation.base / "machine");
  PosixProcesses processes;
  testing::FakeSystemQuery system_query;
  testing::FakeWindowList window_list;
  PosixClock clock;
  std::string reason;
  auto toolkit = FltkToolkit::Open(clock, reason);
  ASSERT_TRUE(toolkit) << reason;
  PosixSockets real_sockets;  // after the toolkit: detaches itself before the toolkit goes
  real_sockets.AttachToolkit(toolkit.get());
  testing::ProbeSockets sockets(real_sockets);  // loopback only
  Launcher launcher(Platform{registry, files, clock, shell, *toolkit, sockets, processes,
                             system_query, window_list});
  testing::UiThreadProbe probe;
  toolkit->AddEventSource(probe);
  MainForm& frm1 = launcher.forms.frm1;

  std::thread person([&] {
    testing::XClient x;
    const Window main_form = x.AwaitTopLevel(kMainFormTitle, kPatienceMs);
    if (main_form == 0) {
      ADD_FAILURE() << "no window titled " << kMainFormTitle;
      probe.Run([&] { RequestQuit(launcher); });
      return;
    }
    MainFormOnScreen german;
    probe.Run([&] { german = ReadScreen(*toolkit, frm1); });
    EXPECT_EQ(german.revision, "Program Revisionsnummer: 4435 Erstellt am:03.01.2020\n");
    EXPECT_EQ(german.language, "Sprache:");
    EXPECT_EQ(german.start, "Installation jetzt starten...");

    EXPECT_TRUE(ChooseNextLanguage(x, main_form, frm1));
    MainFormOnScreen english;
    std::string language;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (english.language != "Language:" && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      probe.Run([&] {
        english = ReadScreen(*toolkit, frm1);
        language = launcher.settings.language;
      });
    }
    // All three in the same round.
    EXPECT_EQ(english.revision, "Program Revision is: 4435 Built date:03.01.2020\n");
    EXPECT_EQ(english.language, "Language:");
    EXPECT_EQ(english.start, "Start installation now...");
    EXPECT_EQ(language, "EN");
    EXPECT_TRUE(testing::Screenshot(main_form, ArtifactPath("main-form.png")));

    x.RequestClose(main_form);
  });
  const ExitStatus status = MainProgram(launcher);
  probe.End();
  person.join();
  toolkit->RemoveEventSource(probe);
  EXPECT_EQ(status, kExitClosedWithoutStart);
}

}  // namespace
}  // namespace olma
