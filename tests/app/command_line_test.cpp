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
      // Found by fuzzing: the argument's line break went into the reason.
      {"--lang", "DE\nnext line"},
      {"--bo\r\ngus"},
      {"--ui", std::string("gui\0x", 5)},
  };
  for (const auto& args : wrong) {
    auto result = ParseCommandLine(args);
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(result)) << args[0];
    const auto& reason = std::get<CommandLineError>(result).reason;
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << reason;
  }
}

TEST(CommandLine, VersionNamesRevisionAndBuildDate) {
  EXPECT_EQ(VersionText(), "olma-setup revision 4435, built 03.01.2020\n");
}

}  // namespace
}  // namespace olma
