/*
 * Parses a registry text file into a preamble, key sections and entries, and keeps every original
 * line, so serialising writes untouched text back unchanged. Only text and dword values are
 * interpreted. Hex lists and removal marks are recognised and kept word for word, and a hex list
 * continued with backslashes becomes one entry of several lines. Parsing stops at the first line
 * that fits no rule and reports its number, counted from 1. RegValueLine and RegSectionHeaderLine
 * build new lines in the same syntax that ParseValue and ParseSectionHeader read.
 */
#include "platform/posix/reg_file_format.h"

#include <algorithm>
#include <optional>

namespace olma {
namespace {

constexpr std::string_view kBlanks = " \t";
// Stripped before parsing and recorded in byte_order_mark, so SerialiseRegFile writes it back.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// Lower-case only: ParseDword lowers each character before looking it up, and RegValueLine writes
// its digits from this table.
constexpr std::string_view kHexDigits = "0123456789abcdef";

// Only spaces and tabs count as blanks; an all-blank text gives an empty view.
std::string_view TrimLeft(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimRight(std::string_view text) {
  const auto last = text.find_last_not_of(kBlanks);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII-only folding: bytes outside A to Z must match exactly.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

// Splits on '\n' and drops one '\r' before it, so CRLF and LF files give the same lines. A final
// line end adds no empty line: "a\r\nb\r\n" gives "a" and "b", and empty content gives no lines.
std::vector<std::string> SplitLines(std::string_view content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    auto end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// Only the first line is looked at. Content without any '\n' gets CRLF, the same as a new
// document.
std::string DetectLineEnd(std::string_view content) {
  const auto first_end = content.find('\n');
  if (first_end == std::string_view::npos) return "\r\n";
  return first_end > 0 && content[first_end - 1] == '\r' ? "\r\n" : "\n";
}

// A quoted name or text starting at text[start] == '"': its unescaped content and the
// position after the closing quote, or why it is not one.
struct Quoted {
  std::string content;
  std::size_t end = 0;
};

// Only a doubled backslash and an escaped quote are escapes; any other backslash pair is refused.
// A backslash as the last character counts as a missing closing quote. For "a\"b" x the content is
// a"b and end is 6, the index of the blank.
std::variant<Quoted, std::string> ReadQuoted(std::string_view text, std::size_t start) {
  Quoted quoted;
  for (std::size_t i = start + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      quoted.end = i + 1;
      return quoted;
    }
    if (c != '\\') {
      quoted.content += c;
      continue;
    }
    if (i + 1 == text.size()) break;
    const char escaped = text[++i];
    if (escaped != '\\' && escaped != '"') {
      return std::string("unknown escape \"\\") + escaped + "\" in a quoted text";
    }
    quoted.content += escaped;
  }
  return std::string("a quoted text without its closing quote");
}

// At most 8 digits, so the number always fits 32 bits; either case is accepted. "0000000a" gives
// 10; "" and "123456789" give nothing, and so does a blank after the colon.
std::optional<std::uint32_t> ParseDword(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t number = 0;
  for (const char c : digits) {
    const auto digit = kHexDigits.find(AsciiLower(c));
    if (digit == std::string_view::npos) return std::nullopt;
    number = number * 16 + static_cast<std::uint32_t>(digit);
  }
  return number;
}

// The rest of a hex list: hex digits separated by commas, maybe ending in a backslash.
bool IsHexListLine(std::string_view line) {
  // Only the character set is checked. A quoted value line, an @ line or a key line is therefore
  // never taken as a continuation.
  const std::string_view text = TrimRight(TrimLeft(line));
  return !text.empty() &&
         text.find_first_not_of("0123456789abcdefABCDEF,\\ \t") == std::string_view::npos;
}

// Matches "hex:" and "hex(2):" in any case, e.g. "HEX:01"; a bare "hex" or "hexa" is not a kind.
bool IsContinuedKind(std::string_view data) {
  return StartsWithIgnoringCase(data, "hex") && data.size() > 3 &&
         (data[3] == ':' || data[3] == '(');
}

// The value of a line that starts with '"' or '@' (blanks before it removed); the error
// reason when it is not a value line.
std::variant<RegValue, std::string> ParseValue(std::string_view text) {
  RegValue value;
  // Starts at 1 to skip the '@' of the default value; a quoted name moves it past the closing
  // quote instead.
  std::size_t pos = 1;
  if (text.front() == '"') {
    auto name = ReadQuoted(text, 0);
    if (auto* reason = std::get_if<std::string>(&name)) return *reason;
    value.name = std::move(std::get<Quoted>(name).content);
    pos = std::get<Quoted>(name).end;
  }
  const std::string_view after_name = TrimLeft(text.substr(pos));
  // Blanks are allowed around '=', as in "name" = dword:1.
  if (!after_name.starts_with('=')) return std::string("no \"=\" after the value name");
  const std::string_view data = TrimRight(TrimLeft(after_name.substr(1)));

  if (data.starts_with('"')) {
    auto quoted = ReadQuoted(data, 0);
    if (auto* reason = std::get_if<std::string>(&quoted)) return *reason;
    // A text value must close at the end of the line, so anything after the closing quote is
    // refused.
    if (std::get<Quoted>(quoted).end != data.size()) {
      return std::string("text after the closing quote");
    }
    value.kind = RegKind::kText;
    value.text = std::move(std::get<Quoted>(quoted).content);
    return value;
  }
  if (StartsWithIgnoringCase(data, "dword:")) {
    const auto number = ParseDword(data.substr(6));
    if (!number) return std::string("a dword value needs 1 to 8 hex digits");
    value.kind = RegKind::kNumber;
    value.number = *number;
    return value;
  }
  // Hex lists and the "-" removal mark carry only their name; their lines are kept exactly as
  // read.
  if (IsContinuedKind(data) || data == "-") {
    value.kind = RegKind::kOther;
    return value;
  }
  return std::string("a value of unknown kind");
}

// The text between the brackets of a key line, split into removal mark, hive and path.
std::optional<std::string> ParseSectionHeader(std::string_view text, RegSection& section) {
  // text is the trimmed line starting with '['. For [-HKEY_CURRENT_USER\Software\X] this gives
  // removal, hive HKEY_CURRENT_USER and path Software\X; [HKEY_USERS] gives the hive with an empty
  // path.
  if (!text.ends_with(']')) return "a key line must end with \"]\"";
  std::string_view inner = text.substr(1, text.size() - 2);
  if (inner.starts_with('-')) {
    section.removal = true;
    inner.remove_prefix(1);
  }
  const auto separator = inner.find('\\');
  section.hive = std::string(inner.substr(0, separator));
  if (section.hive.empty()) return "a key line without a hive";
  if (separator == std::string_view::npos) return std::nullopt;
  section.path = std::string(inner.substr(separator + 1));
  // A trailing backslash or two backslashes in a row are refused as an empty part.
  if (section.path.empty() || section.path.ends_with('\\') ||
      section.path.find("\\\\") != std::string::npos) {
    return "a key name with an empty part";
  }
  return std::nullopt;
}

// The reverse of ReadQuoted: a"b becomes "a\"b", which ReadQuoted reads back as a"b.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

RegDocument NewRegDocument() {
  RegDocument document;
  document.preamble.emplace_back(kRegFileHeader);
  return document;
}

std::variant<RegDocument, RegParseError> ParseRegFile(std::string_view content) {
  if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF")) {
    return RegParseError{1, "UTF-16 text; the store is read as UTF-8 only"};
  }
  RegDocument document;
  if (content.starts_with(kUtf8ByteOrderMark)) {
    document.byte_order_mark = true;
    content.remove_prefix(kUtf8ByteOrderMark.size());
  }
  document.line_end = DetectLineEnd(content);
  const std::vector<std::string> lines = SplitLines(content);
  // Trailing blanks after the header are allowed, leading ones are not. The header line is kept as
  // read.
  if (lines.empty() || TrimRight(lines.front()) != kRegFileHeader) {
    return RegParseError{1, "the first line is not \"" + std::string(kRegFileHeader) + "\""};
  }
  document.preamble.push_back(lines.front());

  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t line_number = i + 1;
    const std::string_view text = TrimRight(TrimLeft(lines[i]));
    // Blank and comment lines before the first key go to the preamble, and later ones go into the
    // current section, so their place survives serialising.
    if (text.empty() || text.starts_with(';')) {
      if (document.sections.empty()) {
        document.preamble.push_back(lines[i]);
      } else {
        document.sections.back().entries.push_back(RegEntry{{lines[i]}, false, {}});
      }
      continue;
    }
    // header_line keeps the raw line for writing back; the parsed hive and path are only for
    // lookups.
    if (text.starts_with('[')) {
      RegSection section;
      section.header_line = lines[i];
      if (auto reason = ParseSectionHeader(text, section))
        return RegParseError{line_number, *reason};
      document.sections.push_back(std::move(section));
      continue;
    }
    if (!text.starts_with('"') && !text.starts_with('@')) {
      return RegParseError{line_number, "neither a key, a value nor a comment"};
    }
    // Ensures sections.back() exists for the entry pushed below.
    if (document.sections.empty())
      return RegParseError{line_number, "a value before the first key"};
    auto value = ParseValue(text);
    if (auto* reason = std::get_if<std::string>(&value)) return RegParseError{line_number, *reason};

    RegEntry entry{{lines[i]}, true, std::move(std::get<RegValue>(value))};
    // A hex list goes on in the next line when its line ends in a backslash and the next
    // line holds more of the list: a value line after a dangling backslash stays a value.
    if (entry.value.kind == RegKind::kOther) {
      while (TrimRight(entry.lines.back()).ends_with('\\') && i + 1 < lines.size() &&
             IsHexListLine(lines[i + 1])) {
        entry.lines.push_back(lines[++i]);
      }
    }
    document.sections.back().entries.push_back(std::move(entry));
  }
  return document;
}

std::string SerialiseRegFile(const RegDocument& document) {
  std::string out;
  if (document.byte_order_mark) out += kUtf8ByteOrderMark;
  // Every line, the last one included, gets the document's line end.
  const auto add_line = [&](const std::string& line) {
    out += line;
    out += document.line_end;
  };
  for (const auto& line : document.preamble) add_line(line);
  for (const auto& section : document.sections) {
    add_line(section.header_line);
    for (const auto& entry : section.entries) {
      for (const auto& line : entry.lines) add_line(line);
    }
  }
  return out;
}

bool IsStorableInLine(std::string_view text) {
  // Given with its length so the NUL is part of the set; as a C string it would end before the
  // NUL.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string RegValueLine(const RegValue& value) {
  std::string line;
  // An empty name is written as the default value @.
  if (value.name.empty()) {
    line = "@";
  } else {
    AppendQuoted(line, value.name);
  }
  line += '=';
  if (value.kind == RegKind::kText) {
    AppendQuoted(line, value.text);
    return line;
  }
  // Any kind other than kText is written as a dword.
  line += "dword:";
  // Always eight lower-case digits, most significant first: 10 gives dword:0000000a.
  for (int shift = 28; shift >= 0; shift -= 4) line += kHexDigits[(value.number >> shift) & 0xF];
  return line;
}

// Hive HKEY_CURRENT_USER with path Software\X gives [HKEY_CURRENT_USER\Software\X]. An empty path
// names the hive itself, which ParseSectionHeader reads back with an empty path.
std::string RegSectionHeaderLine(std::string_view hive, std::string_view path) {
  std::string line = "[" + std::string(hive);
  if (!path.empty()) line += "\\" + std::string(path);
  return line + "]";
}

}  // namespace olma
