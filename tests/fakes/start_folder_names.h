#pragma once

#include <string>
#include <vector>

namespace olma::testing {

// A start folder whose name a command interpreter or a shell would cut, expand or read in
// the wrong code page, and the programs that such a misreading would start: each is planted
// beside the folder and in it, and must never run.
struct StartFolderName {
  std::string name;
  std::vector<std::string> fragments;
};

// The same names on every platform: the read-me in such a folder opens whole.
inline const std::vector<StartFolderName>& StartFolderNames() {
  static const std::vector<StartFolderName> names = {
      {"R&D", {"R", "D"}},
      // Expanded, even inside quotes, to 100Windows_NT.
      {"100%OS%", {}},
      // Read in the wrong code page, another path.
      {"M\xC3\xBCller", {}},
      {"a b&c", {"a", "c"}},
      {"x&calc&y", {"x", "calc", "y"}},
      {"(1) ^&z", {"z"}},
      {"it's $(q) `q`;q", {"q"}},
  };
  return names;
}

}  // namespace olma::testing
