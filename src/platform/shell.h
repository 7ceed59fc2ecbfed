#pragma once

#include <optional>
#include <string>

namespace olma {

// What the launcher asks of the desktop shell.
class Shell {
 public:
  virtual ~Shell() = default;
  // The common application data folder, without a trailing separator; nullopt when the
  // shell cannot name it.
  virtual std::optional<std::string> CommonAppDataFolder() = 0;
  // Opens the document with the program associated with its type and does not wait for
  // it; false when that program cannot be started.
  virtual bool OpenDocument(const std::string& path) = 0;
};

}  // namespace olma
