#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace olma {

struct JsonMember;

// A JSON value as read: numbers keep the text they were written as.
struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string text;  // a string's contents, or a number as written
  std::vector<JsonValue> items;
  // In the order written. A member is a struct of its own rather than a pair: a pair needs
  // the value complete where a vector of members only needs it where it is used.
  std::vector<JsonMember> members;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

struct JsonError {
  std::size_t line = 1;  // where reading stopped, counted from 1
  std::size_t column = 1;
  std::string reason;
};

// Nesting deeper than this is refused rather than followed.
inline constexpr int kJsonMaxDepth = 64;

// Reads one JSON document (RFC 8259; a UTF-8 byte order mark is skipped). Any input gives a
// value or an error, never more than kJsonMaxDepth levels of recursion.
std::variant<JsonValue, JsonError> ReadJson(std::string_view text);

}  // namespace olma
