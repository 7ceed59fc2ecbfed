/*
 * Chooses the folder that stands for the computer and creates it. The choice falls through from
 * the command line to the environment and then to a default under the home folder.
 */
#include "app/machine_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace olma {

std::string ChooseMachineFolder(const std::optional<std::string>& from_command_line) {
  if (from_command_line) return *from_command_line;
  // An empty variable counts as unset, here and for XDG_STATE_HOME.
  if (const char* machine = std::getenv("OLMA_MACHINE"); machine && *machine) return machine;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) {
    return std::string(state) + "/olma-setup/machine";
  }
  const char* home = std::getenv("HOME");
  // With HOME unset or empty, the folder is relative to the working folder:
  // "./.local/state/olma-setup/machine".
  return std::string(home && *home ? home : ".") + "/.local/state/olma-setup/machine";
}

bool MakeMachineFolder(const std::string& folder, std::string& reason) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // A path that exists but is not a folder fails here, with "not a folder" when no error code was
  // set.
  if (error || !std::filesystem::is_directory(folder)) {
    reason = "cannot use machine folder " + folder + ": " +
             (error ? error.message() : std::string("not a folder"));
    return false;
  }
  return true;
}

}  // namespace olma
