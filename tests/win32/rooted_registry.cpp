/*
 * Confines a registry to a test root, gives it a rooted twin for the other view, and on
 * destruction removes the root from both views.
 */
#include "win32/rooted_registry.h"

#include <random>

namespace olma::testing {

RootedRegistry::RootedRegistry(std::unique_ptr<Registry> real, std::string root)
    : owned_(std::move(real)), real_(*owned_), root_(std::move(root)) {
  if (Registry* other = real_.OtherView()) {
    other_view_.reset(new RootedRegistry(*other, root_));
  }
}

RootedRegistry::RootedRegistry(Registry& view, std::string root)
    : real_(view), root_(std::move(root)) {}

RootedRegistry::~RootedRegistry() {
  // A twin made by the private constructor owns nothing, so only its owner removes the root.
  if (!owned_) return;
  real_.DeleteKey(root_);
  if (Registry* other = real_.OtherView()) other->DeleteKey(root_);
}

std::string FreshTestRoot() {
  std::random_device random;
  return "SOFTWARE\\OlmaTest " + std::to_string(random()) + "-" + std::to_string(random());
}

}  // namespace olma::testing
