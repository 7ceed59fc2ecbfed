// Runs the built launcher as a software-distribution tool does: Windows-style switches,
// arguments for the setup program, its exit code passed on and a log with times.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "fakes/package_bytes.h"
#include "fakes/run_program.h"
#include "fakes/temp_folder.h"
#include "net/host_sim_process.h"

namespace olma {
namespace {

using testing::RunIn;
using testing::TempFolder;

const std::string kLauncher = OLMA_SETUP_BINARY;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A medium whose setup program writes its arguments to setup-args, one a line, and ends
// with the code in OLMA_SETUP_EXIT; a W5100 on loopback, so that no box stops the run.
class Deployment : public ::testing::Test {
 protected:
  Deployment() {
    base.Write("medium/Data.dat",
               testing::PackageBytes("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + base / "setup-args" +
                                     "'\nexit \"${OLMA_SETUP_EXIT:-0}\"\n"));
    base.Write("medium/install.ini", "[Setup]\r\nCheck_OS_Version=0\r\n");
    base.Write("machine/HKLM.reg",
               "Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n"
               "\"IP\"=\"127.0.0.1\"\r\n\"Port\"=\"" +
                   std::to_string(host.port()) + "\"\r\n");
  }

  testing::ProgramRun Run(const std::string& arguments, int setup_exit = 0,
                          const std::string& environment = "") {
    return RunIn(base / "medium", "env -u DISPLAY " + environment + " OLMA_SETUP_EXIT=" +
                                      std::to_string(setup_exit) + " " + kLauncher +
                                      " --machine '" + base / "machine" + "' " + arguments);
  }

  TempFolder base;
  testing::HostSimProcess host{{"--status", "0x400"}};
};

TEST_F(Deployment, QuietInstallPassesArgumentsAndLogsWithTimes) {
  ASSERT_NE(host.port(), 0);
  const auto run = Run("/QUIET /norestart /lang:EN /log='" + base / "setup.log" +
                       "' -- /VERYSILENT 'two words' 'say \"hi\"'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(base.Read("setup-args"), "/l=English\n/VERYSILENT\ntwo words\nsay \"hi\"\n");

  const auto log = Lines(base.Read("setup.log"));
  ASSERT_GE(log.size(), 3u);
  const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d )";
  EXPECT_TRUE(std::regex_match(
      log.front(), std::regex(stamp + "olma-setup revision 4435, command line: \\S*olma-setup "
                                      "--machine \\S+ /QUIET /norestart /lang:EN /log=\\S+ -- "
                                      "/VERYSILENT \"two words\" \"say \\\\\"hi\\\\\"\", "
                                      "computer: .+")))
      << log.front();
  for (const std::string& line : log) {
    EXPECT_TRUE(std::regex_search(line, std::regex("^" + stamp))) << line;
  }
  EXPECT_TRUE(std::regex_match(log.back(), std::regex(stamp + "Exit code 0: the launcher's own")))
      << log.back();
  // Times are for the log only: the trace on standard error has none.
  EXPECT_NE(run.err.find("\ntrace: install ini gefunden\n"), std::string::npos) << run.err;
}

// A computer without a program that opens documents: the read-me is named, not failed.
TEST_F(Deployment, WithoutADocumentOpenerTheTraceNamesTheReadMe) {
  ASSERT_NE(host.port(), 0);
  base.Write("medium/Please_Read.pdf", "%PDF-1.4\n");
  base.Write("empty-bin/.keep", "");
  const auto run = Run("/quiet /lang:EN", 0, "PATH='" + base / "empty-bin" + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("trace: No program opens documents here (xdg-open is missing): "
                         "Please_Read.pdf is in " +
                         base / "medium/\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("[message box]"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace olma
