#pragma once

#include <string>

#include "platform/win32/win32_files.h"

namespace olma::testing {

// The path of olma-test-child.exe, which lies beside the running tests.
inline std::string TestChildPath() {
  return Win32Files().ProgramFolder() + "\\olma-test-child.exe";
}

// A command line's word for a path, quoted.
inline std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

}  // namespace olma::testing
