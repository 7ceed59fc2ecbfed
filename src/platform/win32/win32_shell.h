#pragma once

#include "platform/shell.h"

namespace olma {

class Win32Shell : public Shell {
 public:
  // CSIDL_COMMON_APPDATA ("C:\ProgramData").
  std::optional<std::string> CommonAppDataFolder() override;
  // ShellExecute with the "open" verb.
  bool OpenDocument(const std::string& path) override;
};

}  // namespace olma
