#pragma once

#include <string>
#include <vector>

namespace olma::pack {

enum class Severity { kOk, kWarning, kError };

struct Finding {
  Severity severity;
  std::string text;
};

// A medium folder checked as the launcher will read it: Data.dat, FullInst.dat and its
// programs, the read-me documents and installation guides, install.ini, the launcher itself
// and the size of the whole. One finding per check, in that order.
std::vector<Finding> CheckMedium(const std::string& folder);

// Prints the findings as "ok: ...", "warning: ..." and "error: ..."; 0 without an error, else 1.
int CheckMediumCommand(const std::string& folder);

}  // namespace olma::pack
