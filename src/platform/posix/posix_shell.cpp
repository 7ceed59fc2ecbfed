#include "platform/posix/posix_shell.h"

namespace olma {

std::optional<std::string> PosixShell::CommonAppDataFolder() {
  if (machine_folder_.empty()) return std::nullopt;
  return machine_folder_ + "/ProgramData";
}

}  // namespace olma
