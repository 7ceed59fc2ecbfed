// The input is a value to store and the store's text. What parses writes back and parses
// again to the same keys and values; a value stored in it reads back, and the others stay.
#include <fuzzer/FuzzedDataProvider.h>

#include <map>
#include <string>
#include <tuple>
#include <variant>

#include "fuzz_check.h"
#include "platform/posix/reg_file_format.h"
#include "platform/posix/reg_hive.h"

namespace olma {
namespace {

using fuzz::Require;

// Lowers ASCII letters only; bytes at or above 0x80 pass through unchanged.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Every value as the launcher finds it: (key, name) in lower case, the last one winning.
using Values = std::map<std::pair<std::string, std::string>, RegValue>;

// Each entry is looked up through FindRegValue, so duplicate or case-differing names collapse to
// the value the lookup returns, and "Software" and "SOFTWARE" give one key.
Values ValuesOf(const RegDocument& document) {
  Values values;
  for (const RegSection& section : document.sections) {
    for (const RegEntry& entry : section.entries) {
      if (!entry.is_value) continue;
      const RegValue* found = FindRegValue(document, section.path, entry.value.name);
      if (found == nullptr) continue;  // a removal or another hive: not part of the store
      values[{Lower(section.path), Lower(entry.value.name)}] = *found;
    }
  }
  return values;
}

// Once the kinds match, only the field of that kind is compared; values of any other kind are
// equal on kind alone.
bool Same(const RegValue& a, const RegValue& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == RegKind::kText) return a.text == b.text;
  if (a.kind == RegKind::kNumber) return a.number == b.number;
  return true;
}

// Checks both directions, so a key present on one side only fails. The skipped key is left out of
// both sides.
bool SameValues(const Values& a, const Values& b, const std::pair<std::string, std::string>* skip) {
  for (const auto& [where, value] : a) {
    if (skip && where == *skip) continue;
    const auto other = b.find(where);
    if (other == b.end() || !Same(value, other->second)) return false;
  }
  for (const auto& [where, value] : b) {
    if (skip && where == *skip) continue;
    if (!a.count(where)) return false;
  }
  return true;
}

// Returns the parsed document; a refusal aborts with the given property.
RegDocument ParseOrDie(const std::string& text, const char* property) {
  auto parsed = ParseRegFile(text);
  Require(std::holds_alternative<RegDocument>(parsed), property);
  return std::get<RegDocument>(std::move(parsed));
}

void Check(FuzzedDataProvider& input) {
  // Values are drawn in a fixed order, and whatever is left becomes the store's text.
  const std::string key = input.ConsumeRandomLengthString(64);
  RegValue value;
  value.name = input.ConsumeRandomLengthString(32);
  value.kind = input.ConsumeBool() ? RegKind::kText : RegKind::kNumber;
  value.text = value.kind == RegKind::kText ? input.ConsumeRandomLengthString(64) : "";
  // A number is drawn even for a text value, so the bytes the text consumes do not shift the
  // content that follows.
  value.number = input.ConsumeIntegral<std::uint32_t>();
  const std::string content = input.ConsumeRemainingBytesAsString();

  auto parsed = ParseRegFile(content);
  if (const auto* error = std::get_if<RegParseError>(&parsed)) {
    // Line numbers are counted from 1.
    Require(error->line >= 1 && !error->reason.empty(), "a refusal names its line and reason");
    return;
  }
  RegDocument document = std::get<RegDocument>(std::move(parsed));
  const Values before = ValuesOf(document);
  const std::string written = SerialiseRegFile(document);
  const RegDocument again = ParseOrDie(written, "a store that parsed parses after writing");
  Require(SameValues(before, ValuesOf(again), nullptr), "writing keeps every key and value");
  // After one write and parse, writing again must give the identical text.
  Require(SerialiseRegFile(again) == written, "a written store writes back as it is");

  // The checks the store makes before it writes.
  if (!IsKeyPath(key) || !IsStorableInLine(key) || !IsStorableInLine(value.name) ||
      !IsStorableInLine(value.text)) {
    return;
  }
  // Stores into the document that was parsed, so every earlier value is still there for the
  // comparison below.
  SetRegValue(document, key, value);
  const RegDocument stored = ParseOrDie(SerialiseRegFile(document), "a stored value parses");
  const RegValue* found = FindRegValue(stored, key, value.name);
  Require(found != nullptr && Same(*found, value), "a stored value reads back");
  // The stored value's place is lowered as ValuesOf lowers keys, so the changed or added value is
  // the only one left out of the comparison.
  const std::pair<std::string, std::string> where{Lower(key), Lower(value.name)};
  Require(SameValues(before, ValuesOf(stored), &where), "storing one value keeps the others");
}

}  // namespace
}  // namespace olma

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  olma::Check(input);
  return 0;
}
