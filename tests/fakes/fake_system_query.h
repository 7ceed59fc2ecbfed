/*
 * A scripted SystemQuery whose query results come from the classes map. Connect records each
 * moniker and can be made to throw. ExecQuery takes the class name from the query, throws for
 * failing_class, and otherwise returns one FakeObject per stored object. A FakeObject reads its
 * properties as text, or as numbers parsed from that text, and throws for failing_property.
 */
#pragma once

#include <charconv>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/system_query.h"

namespace olma::testing {

// A management service whose answers the test writes: for each class its objects, each a
// map of property names to texts. A missing property reads as empty.
class FakeSystemQuery : public SystemQuery {
 public:
  using Object = std::map<std::string, std::string>;

  // A German Windows 10 Pro on 64 bits, which the launcher accepts.
  FakeSystemQuery() {
    // The default operating system object. Tests change its properties through OperatingSystem().
    classes["Win32_OperatingSystem"] = {{{"Caption", "Microsoft Windows 10 Pro"},
                                         {"OSArchitecture", "64-Bit"},
                                         {"OSLanguage", "1031"},
                                         {"CSName", "PC1"}}};
  }

  // The class must still hold at least one object, because front() is taken without a check.
  Object& OperatingSystem() { return classes["Win32_OperatingSystem"].front(); }

  void Connect(std::string_view moniker) override {
    // The moniker is recorded before the failure is thrown, so an unreachable service still shows
    // the attempt.
    monikers.emplace_back(moniker);
    if (unreachable) throw SystemQueryError("the service is unreachable");
  }

  std::vector<std::unique_ptr<SystemObject>> ExecQuery(std::string_view query) override {
    // The class is the last space-separated word: "SELECT * FROM Win32_OperatingSystem" gives
    // Win32_OperatingSystem. A query without a space has rfind return npos, and npos + 1 wraps to
    // 0, so the whole query is taken as the class.
    const std::string class_name(query.substr(query.rfind(' ') + 1));
    if (class_name == failing_class) throw SystemQueryError("query " + class_name + " failed");
    std::vector<std::unique_ptr<SystemObject>> found;
    // An unknown class yields an empty result, because operator[] adds an empty list for it.
    for (const Object& object : classes[class_name]) {
      // Each object is copied into its FakeObject, so later edits to classes do not reach results
      // already returned.
      found.push_back(std::make_unique<FakeObject>(object, failing_property));
    }
    return found;
  }

  std::map<std::string, std::vector<Object>> classes;
  bool unreachable = false;
  std::string failing_class;     // its query fails
  std::string failing_property;  // reading it fails on every object
  std::vector<std::string> monikers;

 private:
  class FakeObject : public SystemObject {
   public:
    FakeObject(Object properties, std::string failing)
        : properties_(std::move(properties)), failing_(std::move(failing)) {}
    std::string Text(std::string_view property) const override {
      // Checked before the lookup, so the failing property throws even on objects that lack it.
      if (property == failing_) throw SystemQueryError(failing_ + " cannot be read");
      auto found = properties_.find(std::string(property));
      return found == properties_.end() ? std::string() : found->second;
    }
    std::int64_t Number(std::string_view property) const override {
      const std::string text = Text(property);
      // A missing or empty property reads as 0 instead of throwing.
      if (text.empty()) return 0;
      std::int64_t value = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      // The whole text must be a decimal number. "12a", "+5", " 5" and values beyond int64 all
      // throw.
      if (error != std::errc() || end != text.data() + text.size()) {
        throw SystemQueryError(text + " is no number");
      }
      return value;
    }

   private:
    Object properties_;
    std::string failing_;
  };
};

}  // namespace olma::testing
