/*
 * Turns the JSON text of system answers into classes of objects and serves simple queries on them.
 * AnswersFromJson checks that the text is an object whose members are arrays of objects, keeps the
 * classes in document order, and throws SystemQueryError on any mismatch. ObjectsForQuery accepts
 * only the four-word select-all form and returns a copy of the first class whose name matches.
 * PropertyText and PropertyNumber read one property of such an object, matching names without case
 * and letting the last duplicate win.
 */
#include "platform/posix/system_answers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <sstream>

#include "platform/system_query.h"

namespace olma {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The four-iterator form makes different lengths unequal. Passing through unsigned char keeps
  // tolower away from negative char values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (true) {
    start = text.find_first_not_of(" \t\r\n", start);
    if (start == std::string_view::npos) return words;
    // When no separator follows, npos is clamped to the end of the text.
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
    words.push_back(text.substr(start, end - start));
    start = end;
  }
}

// The value of the last member of that name, as a later entry overrides an earlier one.
const JsonValue* FindProperty(const JsonValue& object, std::string_view property) {
  const JsonValue* found = nullptr;
  for (const auto& [name, value] : object.members) {
    if (EqualsIgnoringCase(name, property)) found = &value;
  }
  return found;
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

std::optional<std::int64_t> WholeNumber(std::string_view digits) {
  std::int64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  // Every character must be consumed, so "12a", "1.5" and a leading plus or space are rejected; an
  // out-of-range value also yields nullopt.
  if (digits.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

SystemAnswers AnswersFromJson(std::string_view text) {
  const auto read = ReadJson(text);
  if (const auto* error = std::get_if<JsonError>(&read)) {
    std::ostringstream reason;
    reason << "line " << error->line << " column " << error->column << ": " << error->reason;
    throw SystemQueryError(reason.str());
  }
  const JsonValue& document = std::get<JsonValue>(read);
  if (document.kind != JsonValue::Kind::kObject) {
    throw SystemQueryError("the document must be an object of classes");
  }
  SystemAnswers answers;
  for (const auto& [name, objects] : document.members) {
    if (objects.kind != JsonValue::Kind::kArray) {
      throw SystemQueryError("class " + Quoted(name) + " must be an array of objects");
    }
    for (const JsonValue& object : objects.items) {
      if (object.kind != JsonValue::Kind::kObject) {
        throw SystemQueryError("class " + Quoted(name) + " holds something that is no object");
      }
    }
    answers.push_back({name, objects.items});
  }
  return answers;
}

std::vector<JsonValue> ObjectsForQuery(const SystemAnswers& answers, std::string_view query) {
  const auto words = Words(query);
  // Example: "SELECT * FROM Win32_Process" splits into four words and passes. "select *from x" has
  // three words and is refused.
  if (words.size() != 4 || !EqualsIgnoringCase(words[0], "select") || words[1] != "*" ||
      !EqualsIgnoringCase(words[2], "from")) {
    throw SystemQueryError("unsupported query " + Quoted(query));
  }
  for (const SystemClass& system_class : answers) {
    if (EqualsIgnoringCase(system_class.name, words[3])) return system_class.objects;
  }
  // An unknown class has no objects and is not an error.
  return {};
}

std::string PropertyText(const JsonValue& object, std::string_view property) {
  const JsonValue* value = FindProperty(object, property);
  if (!value) return {};
  switch (value->kind) {
    case JsonValue::Kind::kNull:
      return {};
    case JsonValue::Kind::kBool:
      return value->boolean ? "True" : "False";
    case JsonValue::Kind::kNumber:
    case JsonValue::Kind::kString:
      // A number keeps the text it was written with in the JSON.
      return value->text;
    case JsonValue::Kind::kArray:
    case JsonValue::Kind::kObject:
      break;
  }
  throw SystemQueryError("property " + std::string(property) + " is no single value");
}

std::int64_t PropertyNumber(const JsonValue& object, std::string_view property) {
  const JsonValue* value = FindProperty(object, property);
  if (!value || value->kind == JsonValue::Kind::kNull) return 0;
  if (value->kind == JsonValue::Kind::kNumber || value->kind == JsonValue::Kind::kString) {
    std::string_view digits = value->text;
    if (value->kind == JsonValue::Kind::kString) {
      // Only spaces are trimmed, so " 42 " reads as 42, while a tab leaves the text invalid.
      const auto first = digits.find_first_not_of(' ');
      const auto last = digits.find_last_not_of(' ');
      // A text of spaces only becomes empty, which WholeNumber rejects, so it throws below.
      digits = first == std::string_view::npos ? std::string_view()
                                               : digits.substr(first, last - first + 1);
    }
    // A fraction or exponent such as 1e3 fails the full-consumption check and throws.
    if (auto number = WholeNumber(digits)) return *number;
  }
  throw SystemQueryError("property " + std::string(property) + " is no whole number");
}

}  // namespace olma
