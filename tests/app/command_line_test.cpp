/*
 * Checks ParseCommandLine and VersionText: each accepted option and switch form, error results
 * whose one-line reason names the offending argument, and the split at the first "--". Parsed
 * unwraps a successful result; on an error it records a failure with the reason and returns a
 * default CommandLine, so the checks after it still run.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace olma {
namespace {

CommandLine Parsed(std::vector<std::string> args) {
  auto result = ParseCommandLine(args);
  if (auto* error = std::get_if<CommandLineError>(&result)) {
    ADD_FAILURE() << error->reason;
    return {};
  }
  return std::get<CommandLine>(result);
}

TEST(CommandLine, ReadsEveryOption) {
  const CommandLine line =
      Parsed({"--machine", "/m", "--ui=none", "--unattended", "--lang", "EN", "--answer",
              "No IPC found=Yes", "--answer=a=b=No", "--log", "/tmp/x.log"});
  EXPECT_EQ(line.machine, "/m");
  EXPECT_EQ(line.ui, UiChoice::kNone);
  EXPECT_TRUE(line.unattended);
  EXPECT_EQ(line.language, "EN");
  ASSERT_EQ(line.answers.size(), 2u);
  EXPECT_EQ(line.answers[0].caption, "No IPC found");
  EXPECT_EQ(line.answers[0].answer, MessageBoxAnswer::kYes);
  EXPECT_EQ(line.answers[1].caption, "a=b");
  EXPECT_EQ(line.answers[1].answer, MessageBoxAnswer::kNo);
  EXPECT_EQ(line.log, "/tmp/x.log");
}

TEST(CommandLine, RejectsWhatItCannotUseWithAOneLineReason) {
  // Each case fails for its own reason: an unknown option, a bad or missing value, an empty
  // machine path, a value on a flag, or a stray positional argument.
  const std::vector<std::vector<std::string>> wrong = {
      {"--bogus"},
      {"--ui", "tv"},
      {"--ui"},
      {"--lang", "FR"},
      {"--answer", "Error=Maybe"},
      {"--answer", "NoEquals"},
      {"--machine", ""},
      {"--unattended=yes"},
      {"extra"},
  };
  for (const auto& args : wrong) {
    auto result = ParseCommandLine(args);
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(result)) << args[0];
    const auto& reason = std::get<CommandLineError>(result).reason;
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find('\n'), std::string::npos);
  }
}

// The switches administrators' tools pass: "/" or "-", any letter case.
TEST(CommandLine, ReadsWindowsStyleSwitches) {
  struct Case {
    std::vector<std::string> args;
    UiChoice ui;
    bool unattended;
    bool passive;
    std::string language;
    std::optional<std::string> log;
    bool help;
  };
  // Switches set the same fields as the options: /quiet gives no UI and unattended, and /passive
  // gives the GUI with unattended and passive. /lang takes EN or GE in any case, and DE also means
  // GE. /norestart leaves every field checked here at its default, and /log splits at its first
  // '='.
  const Case cases[] = {
      {{"/quiet"}, UiChoice::kNone, true, false, "", std::nullopt, false},
      {{"-QUIET"}, UiChoice::kNone, true, false, "", std::nullopt, false},
      {{"/Passive"}, UiChoice::kGui, true, true, "", std::nullopt, false},
      {{"/log", "C:\\Temp\\setup log.txt"},
       UiChoice::kAuto,
       false,
       false,
       "",
       "C:\\Temp\\setup log.txt",
       false},
      {{"/LOG=x=y.log"}, UiChoice::kAuto, false, false, "", "x=y.log", false},
      {{"-log", "/tmp/a.log"}, UiChoice::kAuto, false, false, "", "/tmp/a.log", false},
      {{"/lang:EN"}, UiChoice::kAuto, false, false, "EN", std::nullopt, false},
      {{"/LANG:ge"}, UiChoice::kAuto, false, false, "GE", std::nullopt, false},
      {{"-lang:DE"}, UiChoice::kAuto, false, false, "GE", std::nullopt, false},
      {{"/norestart"}, UiChoice::kAuto, false, false, "", std::nullopt, false},
      {{"/NoRestart", "/quiet", "/lang:en"},
       UiChoice::kNone,
       true,
       false,
       "EN",
       std::nullopt,
       false},
      {{"/?"}, UiChoice::kAuto, false, false, "", std::nullopt, true},
      {{"-?"}, UiChoice::kAuto, false, false, "", std::nullopt, true},
      {{"/HELP"}, UiChoice::kAuto, false, false, "", std::nullopt, true},
      {{"-h"}, UiChoice::kAuto, false, false, "", std::nullopt, true},
      // Switches and our options mix; the later choice of the person's part counts.
      {{"/passive", "--ui", "none"}, UiChoice::kNone, true, true, "", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parsed(c.args);
    // The first argument labels each failed expectation, so the failing case can be found in the
    // output.
    const std::string where = c.args.front();
    EXPECT_EQ(line.ui, c.ui) << where;
    EXPECT_EQ(line.unattended, c.unattended) << where;
    EXPECT_EQ(line.passive, c.passive) << where;
    EXPECT_EQ(line.language, c.language) << where;
    EXPECT_EQ(line.log, c.log) << where;
    EXPECT_EQ(line.help, c.help) << where;
    EXPECT_TRUE(line.setup_arguments.empty()) << where;
  }
}

TEST(CommandLine, EverythingAfterTheDoubleDashGoesToTheSetupProgram) {
  // After the first "--" nothing is parsed: an empty string, options and a second "--" all pass
  // through unchanged and in order, and the earlier /quiet still applies.
  const CommandLine line =
      Parsed({"/quiet", "--", "/VERYSILENT", "--ui", "", "/lang:XX", "--", "a b"});
  EXPECT_EQ(line.ui, UiChoice::kNone);
  EXPECT_EQ(line.language, "");
  EXPECT_EQ(line.setup_arguments,
            (std::vector<std::string>{"/VERYSILENT", "--ui", "", "/lang:XX", "--", "a b"}));
  EXPECT_TRUE(Parsed({"--"}).setup_arguments.empty());
}

TEST(CommandLine, RejectsWrongSwitchesNamingThem) {
  // Each pair holds the arguments and a text that the reason must contain somewhere. For "/log=",
  // "/quiet:yes" and "/?=1" that text is the switch without its value, and for the path it is only
  // the leading folder part.
  const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
      {{"/bogus"}, "/bogus"},
      {{"-x"}, "-x"},
      {{"/lang:FR"}, "/lang:FR"},
      {{"/lang"}, "/lang"},
      {{"/LOG"}, "/LOG"},
      {{"/log="}, "/log"},
      {{"/quiet:yes"}, "/quiet"},
      {{"/?=1"}, "/?"},
      {{"C:\\medium\\olma-setup.exe"}, "C:\\medium"},
  };
  for (const auto& [args, named] : wrong) {
    auto result = ParseCommandLine(args);
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(result)) << args[0];
    const auto& reason = std::get<CommandLineError>(result).reason;
    EXPECT_NE(reason.find(named), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
  }
}

TEST(CommandLine, VersionNamesRevisionAndBuildDate) {
  // Pins the exact text, final newline included.
  EXPECT_EQ(VersionText(), "olma-setup revision 4435, built 03.01.2020\n");
}

}  // namespace
}  // namespace olma
