/*
 * Picks the launcher's exit code. The setup program's code passes through only after a finished
 * handoff with a nonzero setup code. Each choice comes with a trace line saying whose code it is.
 */
#include "core/exit_code.h"

namespace olma {
namespace {

constexpr std::uint32_t kLargestOneByteStatus = 255;
constexpr std::uint32_t kTooLargeForOneByte = 1;

}  // namespace

ExitCode ChooseExitCode(ExitStatus own, std::optional<std::uint32_t> setup_exit_code,
                        bool status_is_one_byte) {
  if (own != kExitHandoffDone || !setup_exit_code || *setup_exit_code == 0) {
    const auto value = static_cast<std::uint32_t>(own);
    return {value, "Exit code " + std::to_string(value) + ": the launcher's own"};
  }
  const std::uint32_t code = *setup_exit_code;
  // Where the status holds one byte, a code such as 300 becomes 1 instead of being cut to its low
  // byte, 44.
  if (status_is_one_byte && code > kLargestOneByteStatus) {
    return {kTooLargeForOneByte, "Exit code " + std::to_string(kTooLargeForOneByte) +
                                     ": the setup program's " + std::to_string(code) +
                                     ", which does not fit in an exit status"};
  }
  return {code, "Exit code " + std::to_string(code) + ": the setup program's"};
}

}  // namespace olma
