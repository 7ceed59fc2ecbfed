#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace olma {

// A registry text file ("Windows Registry Editor Version 5.00") held as its lines, so that
// everything the launcher does not change is written back as it was read.

inline constexpr std::string_view kRegFileHeader = "Windows Registry Editor Version 5.00";

enum class RegKind {
  kText,    // "name"="text"
  kNumber,  // "name"=dword:0000000a
  kOther,   // hex:, hex(2):, ... and the removal mark "-": kept, never interpreted
};

struct RegValue {
  std::string name;  // as stored; empty for the default value @
  RegKind kind = RegKind::kText;
  std::string text;
  std::uint32_t number = 0;
};

// A value with its lines (more than one for a continued hex list), or a comment or blank line.
struct RegEntry {
  std::vector<std::string> lines;
  bool is_value = false;
  RegValue value;
};

struct RegSection {
  std::string header_line;
  bool removal = false;  // [-HKEY_...]: a removal request, kept but not part of the hive
  std::string hive;      // "HKEY_LOCAL_MACHINE" as spelled in the file
  std::string path;      // below the hive, backslash-separated; empty for the hive itself
  std::vector<RegEntry> entries;
};

struct RegDocument {
  bool byte_order_mark = false;
  std::string line_end = "\r\n";
  std::vector<std::string> preamble;  // the header line and what precedes the first key
  std::vector<RegSection> sections;
};

struct RegParseError {
  std::size_t line = 0;  // counted from 1
  std::string reason;
};

// A store that does not exist yet: the header line only.
RegDocument NewRegDocument();

// Never fails on odd bytes: anything that is not the format gives an error with its line.
std::variant<RegDocument, RegParseError> ParseRegFile(std::string_view content);

// Lines end with the document's line end; an unchanged document gives back the text it was
// parsed from (line ends made uniform, the last line ended).
std::string SerialiseRegFile(const RegDocument& document);

// A line break or NUL would end or split a line of the file: such keys, names and texts are
// refused rather than written.
bool IsStorableInLine(std::string_view text);

// The line of a text or number value, names and texts escaped.
std::string RegValueLine(const RegValue& value);

std::string RegSectionHeaderLine(std::string_view hive, std::string_view path);

}  // namespace olma
