#pragma once

#include <optional>
#include <string>

namespace olma {

// The folder that stands for the computer on Linux: the command line's choice, else
// $OLMA_MACHINE, else $XDG_STATE_HOME/olma-setup/machine (~/.local/state/...).
std::string ChooseMachineFolder(const std::optional<std::string>& from_command_line);

// Creates the folder and its parents; false with a reason when that fails.
bool MakeMachineFolder(const std::string& folder, std::string& reason);

}  // namespace olma
