/*
 * Collects facts about the running Linux system and recasts them as answers shaped like a
 * management service's tables. GatherLiveSystemFacts only reads raw text: os-release,
 * /proc/cpuinfo, uname, the host name and the locale variables. AnswersFromLiveSystem then parses
 * that text into JSON objects: one operating-system row, one computer row and one row per
 * processor package. Because the two steps are separate, the second can be fed prepared facts.
 */
#include "platform/posix/live_system.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "platform/posix/locale_language.h"
#include "platform/posix/whole_file.h"

namespace olma {
namespace {

using Fields = std::map<std::string, std::string>;

JsonValue TextValue(std::string text) {
  JsonValue value;
  value.kind = JsonValue::Kind::kString;
  value.text = std::move(text);
  return value;
}

JsonValue NumberValue(std::int64_t number) {
  JsonValue value;
  value.kind = JsonValue::Kind::kNumber;
  value.text = std::to_string(number);
  return value;
}

// Adds the property when there is something to tell; a missing one reads as empty.
void Put(JsonValue& object, std::string name, std::string text) {
  // Empty text adds no member at all; the number overload below always adds one.
  if (!text.empty()) object.members.push_back({std::move(name), TextValue(std::move(text))});
}

void Put(JsonValue& object, std::string name, std::int64_t number) {
  object.members.push_back({std::move(name), NumberValue(number)});
}

JsonValue NewObject() {
  JsonValue object;
  object.kind = JsonValue::Kind::kObject;
  return object;
}

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // A final newline yields no empty last line, and empty text yields no lines.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A value of os-release: shell quoting with double or single quotes and backslash escapes.
std::string OsReleaseValue(std::string_view raw) {
  std::string value;
  char quote = '\0';
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (quote == '\0' && (c == '"' || c == '\'')) {
      quote = c;
    } else if (c == quote) {
      quote = '\0';
    } else if (c == '\\' && quote != '\'' && i + 1 < raw.size()) {
      value += raw[++i];
    } else {
      value += c;
    }
  }
  return value;
}

std::string OsCaption(std::string_view os_release) {
  Fields fields;
  for (std::string_view line : Lines(os_release)) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || line.starts_with('#')) continue;
    // A name given twice keeps its last value.
    fields[Trimmed(line.substr(0, equals))] = OsReleaseValue(Trimmed(line.substr(equals + 1)));
  }
  for (const char* name : {"PRETTY_NAME", "NAME"}) {
    if (auto found = fields.find(name); found != fields.end() && !found->second.empty()) {
      return found->second;
    }
  }
  // When neither PRETTY_NAME nor NAME has a value, the caption falls back to Linux.
  return "Linux";
}

// One block of "name : value" lines per logical processor.
std::vector<Fields> CpuBlocks(std::string_view cpuinfo) {
  std::vector<Fields> blocks;
  Fields block;
  for (std::string_view line : Lines(cpuinfo)) {
    const auto colon = line.find(':');
    if (Trimmed(line).empty()) {
      if (!block.empty()) blocks.push_back(std::move(block));
      block.clear();
    } else if (colon != std::string_view::npos) {
      block[Trimmed(line.substr(0, colon))] = Trimmed(line.substr(colon + 1));
    }
  }
  if (!block.empty()) blocks.push_back(std::move(block));
  // Blocks without a processor field are dropped, so only per-processor blocks count as logical
  // processors.
  std::erase_if(blocks, [](const Fields& fields) { return !fields.contains("processor"); });
  return blocks;
}

std::string Field(const Fields& fields, const std::string& name) {
  auto found = fields.find(name);
  return found == fields.end() ? std::string() : found->second;
}

bool Is64Bit(std::string_view machine) {
  return machine.find("64") != std::string_view::npos || machine == "s390x";
}

// The processor architecture as the management service numbers it; -1 when it has none.
int ArchitectureCode(std::string_view machine) {
  if (machine == "x86_64") return 9;
  if (machine == "aarch64") return 12;
  // Matches the four-letter i?86 names such as i386 and i686.
  if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") return 0;
  if (machine.starts_with("arm")) return 5;
  if (machine.starts_with("ppc")) return 3;
  if (machine.starts_with("mips")) return 1;
  return -1;
}

std::optional<std::int64_t> WholeNumber(const std::string& text) {
  // Only digits are accepted, at most nine of them, so stoll can neither throw nor overflow: "8"
  // gives 8, while "" or "-1" give nullopt.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 9) {
    return std::nullopt;
  }
  return std::stoll(text);
}

std::vector<JsonValue> Processors(const std::vector<Fields>& blocks, std::string_view machine) {
  std::vector<JsonValue> processors;
  std::set<std::string> packages_seen;
  const int width = Is64Bit(machine) ? 64 : 32;
  for (const Fields& block : blocks) {
    // One row per physical package: a block whose physical id was already seen is skipped. Blocks
    // with no physical id all share the empty id, so only the first of them counts.
    if (!packages_seen.insert(Field(block, "physical id")).second) continue;
    JsonValue processor = NewObject();
    Put(processor, "Manufacturer", Field(block, "vendor_id"));
    Put(processor, "Name", Field(block, "model name"));
    // Architecture is left out for machines that have no code.
    if (const int code = ArchitectureCode(machine); code >= 0) Put(processor, "Architecture", code);
    Put(processor, "AddressWidth", width);
    Put(processor, "DataWidth", width);
    if (auto cores = WholeNumber(Field(block, "cpu cores")))
      Put(processor, "NumberOfCores", *cores);
    if (auto family = WholeNumber(Field(block, "cpu family"))) Put(processor, "Family", *family);
    processors.push_back(std::move(processor));
  }
  return processors;
}

}  // namespace

LiveSystemFacts GatherLiveSystemFacts() {
  LiveSystemFacts facts;
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    const WholeFile file = ReadWholeFile(path);
    // The first os-release that exists and reads without error wins; with neither, os_release
    // stays empty and the caption becomes Linux.
    if (file.missing || !file.error.empty()) continue;
    facts.os_release = file.content;
    break;
  }
  facts.cpuinfo = ReadWholeFile("/proc/cpuinfo").content;
  struct utsname names {};
  if (uname(&names) == 0) {
    facts.machine = names.machine;
    facts.kernel_release = names.release;
  }
  char host[HOST_NAME_MAX + 1] = {};
  // The buffer is zeroed and one byte is held back, so host stays terminated even when the name is
  // cut short.
  if (gethostname(host, sizeof host - 1) == 0) facts.host_name = host;
  facts.locale =
      MessagesLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
  return facts;
}

SystemAnswers AnswersFromLiveSystem(const LiveSystemFacts& facts) {
  JsonValue os = NewObject();
  Put(os, "CSName", facts.host_name);
  Put(os, "Caption", OsCaption(facts.os_release));
  Put(os, "Version", facts.kernel_release);
  if (!facts.machine.empty())
    Put(os, "OSArchitecture", Is64Bit(facts.machine) ? "64-Bit" : "32-Bit");
  Put(os, "OSLanguage", static_cast<std::int64_t>(LanguageIdForLocale(facts.locale)));

  const std::vector<Fields> blocks = CpuBlocks(facts.cpuinfo);
  std::vector<JsonValue> processors = Processors(blocks, facts.machine);
  JsonValue computer = NewObject();
  Put(computer, "Name", facts.host_name);
  if (!blocks.empty()) {
    // NumberOfProcessors counts packages and NumberOfLogicalProcessors counts blocks; both are
    // left out when cpuinfo gave no processor block.
    Put(computer, "NumberOfProcessors", static_cast<std::int64_t>(processors.size()));
    Put(computer, "NumberOfLogicalProcessors", static_cast<std::int64_t>(blocks.size()));
  }

  // Three tables, each named with its list of rows; the operating-system and computer tables hold
  // one row each.
  return {{"Win32_OperatingSystem", {std::move(os)}},
          {"Win32_ComputerSystem", {std::move(computer)}},
          {"Win32_Processor", std::move(processors)}};
}

}  // namespace olma
