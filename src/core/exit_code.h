#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/exit_status.h"

namespace olma {

// What the caller of the launcher reads at its end.
struct ExitCode {
  std::uint32_t value = 0;
  std::string trace_line;  // names the code and whose it is
};

// The launcher's own status, unless the hand-off ran to its end and the setup program ended
// with a code other than 0: then that code, which distribution tools read (3010 and 1641:
// restart needed). Where a status holds one byte only (status_is_one_byte), a larger code
// becomes 1.
ExitCode ChooseExitCode(ExitStatus own, std::optional<std::uint32_t> setup_exit_code,
                        bool status_is_one_byte);

}  // namespace olma
