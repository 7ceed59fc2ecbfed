#pragma once

#include <memory>
#include <string>

#include "platform/registry.h"

namespace olma::testing {

// A registry whose hive is a test key of a real one: every key path lies below root, in
// this view and in the other, so that a test never touches the system's own keys. The root
// stands for the hive itself and so cannot be deleted; it goes with the object, from both
// views.
class RootedRegistry : public Registry {
 public:
  RootedRegistry(std::unique_ptr<Registry> real, std::string root);
  ~RootedRegistry() override;
  RootedRegistry(const RootedRegistry&) = delete;
  RootedRegistry& operator=(const RootedRegistry&) = delete;

  std::optional<std::string> ReadText(std::string_view key, std::string_view name) override {
    return real_.ReadText(Below(key), name);
  }
  bool WriteText(std::string_view key, std::string_view name, std::string_view value) override {
    return real_.WriteText(Below(key), name, value);
  }
  bool WriteNumber(std::string_view key, std::string_view name, std::uint32_t value) override {
    return real_.WriteNumber(Below(key), name, value);
  }
  std::vector<std::string> ListSubkeys(std::string_view key) override {
    return real_.ListSubkeys(Below(key));
  }
  bool DeleteKey(std::string_view key) override {
    return !key.empty() && real_.DeleteKey(Below(key));
  }
  Registry* OtherView() override { return other_view_.get(); }
  std::string LastFailure() const override { return real_.LastFailure(); }

  // The path below the real hive that a key path of this one stands for.
  std::string Below(std::string_view key) const {
    return key.empty() ? root_ : root_ + "\\" + std::string(key);
  }

 private:
  // The other view of the same root, which its owner deletes.
  RootedRegistry(Registry& view, std::string root);

  std::unique_ptr<Registry> owned_;
  Registry& real_;
  std::string root_;
  std::unique_ptr<RootedRegistry> other_view_;
};

// A root key below SOFTWARE that no other test run uses.
std::string FreshTestRoot();

}  // namespace olma::testing
