#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/json_reader.h"

namespace olma {

// What the management service knows about this computer: each class with its objects,
// each object a JSON object of named values.
struct SystemClass {
  std::string name;
  std::vector<JsonValue> objects;
};
using SystemAnswers = std::vector<SystemClass>;

// The answers system.json holds: {"Win32_OperatingSystem": [{"Caption": "...", ...}], ...}.
// Throws SystemQueryError saying where and why the text is wrong.
SystemAnswers AnswersFromJson(std::string_view text);

// The objects of the class that a "Select * from <class>" query names (keywords and class
// names in any letter case); a class the answers do not hold has none. Throws
// SystemQueryError for a query of any other form.
std::vector<JsonValue> ObjectsForQuery(const SystemAnswers& answers, std::string_view query);

// A property as the service reads it, its name in any letter case: a missing one or null
// is empty, a text as it is, a number as written, true and false as "True" and "False".
// Throws SystemQueryError for an array or an object.
std::string PropertyText(const JsonValue& object, std::string_view property);
// A whole number, or a text that holds one; missing or null reads as 0. Throws
// SystemQueryError for anything else.
std::int64_t PropertyNumber(const JsonValue& object, std::string_view property);

}  // namespace olma
