#pragma once

#include <string>

#include "platform/shell.h"

namespace olma {

// The shell of the machine folder: its ProgramData stands for the common application
// data folder. Documents are opened with the desktop's opener (xdg-open).
class PosixShell : public Shell {
 public:
  explicit PosixShell(std::string machine_folder, std::string document_opener = "xdg-open")
      : machine_folder_(std::move(machine_folder)), document_opener_(std::move(document_opener)) {}
  std::optional<std::string> CommonAppDataFolder() override;
  bool OpenDocument(const std::string& path) override;

 private:
  std::string machine_folder_;
  std::string document_opener_;
};

}  // namespace olma
