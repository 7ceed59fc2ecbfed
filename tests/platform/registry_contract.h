#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fakes/temp_folder.h"
#include "platform/registry.h"

namespace olma::testing {

// One registry that must answer as the real store does: the in-memory one of the unit tests
// and each system's own.
struct RegistryBackend {
  std::string name;
  // A fresh, empty registry; folder is the test's own, for a backend that keeps files.
  std::function<std::unique_ptr<Registry>(const std::string& folder)> make;
  // Where the store keeps subkeys sorted by name instead of in the order they were made.
  bool lists_subkeys_by_name = false;
};

inline void PrintTo(const RegistryBackend& backend, std::ostream* out) {
  *out << backend.name;
}

class RegistryContractTest : public ::testing::TestWithParam<RegistryBackend> {
 protected:
  // The names in the order the backend lists them, given the order they were made in.
  std::vector<std::string> Listed(std::vector<std::string> made_in_order) const;

  TempFolder folder_;
  std::unique_ptr<Registry> registry_ = GetParam().make(folder_.path());
};

}  // namespace olma::testing
