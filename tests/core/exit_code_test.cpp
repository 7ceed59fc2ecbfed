#include "core/exit_code.h"

#include <gtest/gtest.h>

namespace olma {
namespace {

// Distribution tools read the setup program's code after a hand-off, the launcher's own
// otherwise; the last trace line says whose it is.
TEST(ExitCode, SetupProgramsCodePassesOnAfterTheHandoff) {
  const struct {
    ExitStatus own;
    std::optional<std::uint32_t> setup;
    bool one_byte;
    std::uint32_t value;
    const char* whose;
  } cases[] = {
      {kExitHandoffDone, 0u, true, 0, "the launcher's own"},
      {kExitHandoffDone, 3u, true, 3, "the setup program's"},
      {kExitHandoffDone, 255u, true, 255, "the setup program's"},
      {kExitHandoffDone, 3010u, false, 3010, "the setup program's"},
      {kExitHandoffDone, 1641u, false, 1641, "the setup program's"},
      {kExitHandoffDone, 0xC0000005u, false, 0xC0000005u, "the setup program's"},
      // A status of one byte cannot hold it: any failure reads as 1.
      {kExitHandoffDone, 3010u, true, 1, "the setup program's 3010"},
      {kExitHandoffDone, 256u, true, 1, "the setup program's 256"},
      {kExitClosedWithoutStart, std::nullopt, true, 5, "the launcher's own"},
      {kExitSetupNotStarted, std::nullopt, false, 6, "the launcher's own"},
      {kExitHostVerdict, std::nullopt, false, 4, "the launcher's own"},
  };
  for (const auto& c : cases) {
    const ExitCode code = ChooseExitCode(c.own, c.setup, c.one_byte);
    EXPECT_EQ(code.value, c.value) << c.own << " " << c.setup.value_or(0);
    EXPECT_EQ(code.trace_line.rfind("Exit code " + std::to_string(c.value) + ": ", 0), 0u)
        << code.trace_line;
    EXPECT_NE(code.trace_line.find(c.whose), std::string::npos) << code.trace_line;
  }
}

}  // namespace
}  // namespace olma
