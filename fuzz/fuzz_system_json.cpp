// The input is system.json. What reads writes back and reads again the same; the launcher's
// questions about the computer, answered from it, end in a verdict and never in a crash.
#include <cstdio>
#include <fstream>
#include <string>
#include <variant>

#include "core/pass_steps.h"
#include "discovery/scripted_net_launcher.h"
#include "fuzz_check.h"
#include "platform/posix/json_reader.h"
#include "platform/posix/posix_system_query.h"

namespace olma {
namespace {

using fuzz::Require;

void AppendString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      // Room for the backslash, the u, four hex digits and the terminating NUL.
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

// Writes a value back as compact JSON with no spaces. A number is written from its stored text, so
// the round trip relies on ReadJson keeping that text. An object leaves the switch and is written
// after it, in member order.
std::string Written(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::kNull:
      return "null";
    case JsonValue::Kind::kBool:
      return value.boolean ? "true" : "false";
    case JsonValue::Kind::kNumber:
      return value.text;
    case JsonValue::Kind::kString: {
      std::string out;
      AppendString(out, value.text);
      return out;
    }
    case JsonValue::Kind::kArray: {
      std::string out = "[";
      // Only the opening bracket is in out before the first item, so a size above 1 means an item
      // was already written and a comma is needed.
      for (const JsonValue& item : value.items) out += (out.size() > 1 ? "," : "") + Written(item);
      return out + "]";
    }
    case JsonValue::Kind::kObject:
      break;
  }
  std::string out = "{";
  for (const auto& [name, member] : value.members) {
    if (out.size() > 1) out += ',';
    AppendString(out, name);
    out += ':' + Written(member);
  }
  return out + "}";
}

// Compares kind, boolean, text and both sizes on every node whatever its kind, then items and
// members in order, recursively; members in another order count as different.
bool Same(const JsonValue& a, const JsonValue& b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text ||
      a.items.size() != b.items.size() || a.members.size() != b.members.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!Same(a.items[i], b.items[i])) return false;
  }
  for (std::size_t i = 0; i < a.members.size(); ++i) {
    if (a.members[i].name != b.members[i].name || !Same(a.members[i].value, b.members[i].value)) {
      return false;
    }
  }
  return true;
}

// A document that reads must write back to text that reads to the same tree, and a refusal must
// give a reason. The same bytes then become system.json for the launcher's questions about the
// computer.
void Check(const std::string& text) {
  const auto read = ReadJson(text);
  if (const auto* value = std::get_if<JsonValue>(&read)) {
    const auto again = ReadJson(Written(*value));
    Require(std::holds_alternative<JsonValue>(again), "a document read writes back readable");
    Require(Same(*value, std::get<JsonValue>(again)), "a document reads back the same");
  } else {
    Require(!std::get<JsonError>(read).reason.empty(), "a refusal says why");
  }

  testing::ScriptedSockets sockets;  // the questions open no socket
  testing::TempFolder machine;
  // Binary mode, so the file holds exactly the input bytes.
  std::ofstream(machine / "system.json", std::ios::binary) << text;
  PosixSystemQuery system_query(machine.path());
  testing::ManualClockLauncher<> t(sockets, system_query);
  QuerySystemInfo(t.launcher);
  const std::string& language = t.launcher.settings.language;
  // Whatever the file holds, QuerySystemInfo must leave the language setting at GE or EN.
  Require(language == "GE" || language == "EN", "the language stays GE or EN");
}

}  // namespace
}  // namespace olma

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input becomes one string of exactly size bytes, NUL bytes included.
  olma::Check(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
