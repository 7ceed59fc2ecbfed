#pragma once

#include "platform/shell.h"

namespace olma {

class Win32Shell : public Shell {
 public:
  // CSIDL_COMMON_APPDATA ("C:\ProgramData").
  std::optional<std::string> CommonAppDataFolder() override;
};

}  // namespace olma
