#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace olma {

// HKEY_LOCAL_MACHINE in memory for unit tests, with the rules of the real store: keys and
// value names match without regard to ASCII case, a stored value keeps the spelling of its
// name, subkeys are listed in the order their keys were created.
class MemoryRegistry : public Registry {
 public:
  // Every write and delete fails, as without administrator rights.
  bool fail_writes = false;
  // Writes of the value of this name fail (none when empty).
  std::string failing_value;
  // Told the name of every value about to be written.
  std::function<void(const std::string&)> on_write;

  std::optional<std::string> ReadText(std::string_view key, std::string_view name) override {
    const Value* value = Find(key, name);
    if (!value) return std::nullopt;
    return value->number ? std::to_string(*value->number) : value->text;
  }

  // The value's number, nullopt when it is missing or stored as text.
  std::optional<std::uint32_t> ReadNumber(std::string_view key, std::string_view name) {
    const Value* value = Find(key, name);
    return value ? value->number : std::nullopt;
  }

  bool WriteText(std::string_view key, std::string_view name, std::string_view value) override {
    return Store(key, Value{std::string(name), std::string(value), std::nullopt});
  }

  bool WriteNumber(std::string_view key, std::string_view name, std::uint32_t value) override {
    return Store(key, Value{std::string(name), {}, value});
  }

  std::vector<std::string> ListSubkeys(std::string_view key) override {
    std::vector<std::string> names;
    for (const auto& stored : keys_) {
      const auto below = PathBelow(stored.path, key);
      if (!below) continue;
      const std::string name = below->substr(0, below->find('\\'));
      if (std::ranges::none_of(names, [&](const auto& known) { return Same(known, name); })) {
        names.push_back(name);
      }
    }
    return names;
  }

  bool DeleteKey(std::string_view key) override {
    if (fail_writes) return Fail(key);
    if (key.empty()) return false;
    return std::erase_if(keys_, [&](const Key& stored) {
             return Same(stored.path, key) || PathBelow(stored.path, key);
           }) > 0;
  }

  std::string LastFailure() const override { return last_failure_; }

 private:
  struct Value {
    std::string name;
    std::string text;
    std::optional<std::uint32_t> number;
  };
  struct Key {
    std::string path;
    std::vector<Value> values;
  };

  static bool Same(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
  }

  // The rest of path below key, when path lies strictly below it.
  static std::optional<std::string> PathBelow(std::string_view path, std::string_view key) {
    if (key.empty()) return path.empty() ? std::nullopt : std::optional<std::string>(path);
    if (path.size() <= key.size() + 1 || path[key.size()] != '\\') return std::nullopt;
    if (!Same(path.substr(0, key.size()), key)) return std::nullopt;
    return std::string(path.substr(key.size() + 1));
  }

  Key* FindKey(std::string_view key) {
    const auto found = std::ranges::find_if(keys_, [&](const Key& k) { return Same(k.path, key); });
    return found == keys_.end() ? nullptr : &*found;
  }

  Value* Find(std::string_view key, std::string_view name) {
    Key* stored = FindKey(key);
    if (!stored) return nullptr;
    const auto found =
        std::ranges::find_if(stored->values, [&](const Value& v) { return Same(v.name, name); });
    return found == stored->values.end() ? nullptr : &*found;
  }

  bool Fail(std::string_view where) {
    last_failure_ = std::string(where) + ": access denied";
    return false;
  }

  bool Store(std::string_view key, Value value) {
    if (on_write) on_write(value.name);
    if (fail_writes || (!failing_value.empty() && Same(value.name, failing_value))) {
      return Fail(std::string(key) + "\\" + value.name);
    }
    if (Value* stored = Find(key, value.name)) {
      value.name = stored->name;
      *stored = std::move(value);
      return true;
    }
    Key* stored_key = FindKey(key);
    if (!stored_key) stored_key = &keys_.emplace_back(Key{std::string(key), {}});
    stored_key->values.push_back(std::move(value));
    return true;
  }

  std::vector<Key> keys_;
  std::string last_failure_;
};

}  // namespace olma
