#pragma once

#include <string>

#include "platform/shell.h"

namespace olma {

// The shell of the machine folder: its ProgramData stands for the common application
// data folder.
class PosixShell : public Shell {
 public:
  explicit PosixShell(std::string machine_folder) : machine_folder_(std::move(machine_folder)) {}
  std::optional<std::string> CommonAppDataFolder() override;

 private:
  std::string machine_folder_;
};

}  // namespace olma
