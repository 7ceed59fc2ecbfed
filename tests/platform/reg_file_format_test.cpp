/*
 * Tests the .reg text format. ParseRegFile yields either a RegDocument or a RegParseError with a
 * line and a reason, and FindRegValue looks values up by key and name without regard to case.
 * SerialiseRegFile writes a parsed document back byte for byte, and RegValueLine formats one
 * value. Parse wraps parsing so that an error becomes a test failure. A randomised test mutates
 * inputs and checks that parsing, writing and parsing again is stable, and that SetRegValue writes
 * values that read back.
 */
#include "platform/posix/reg_file_format.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/posix/reg_hive.h"

namespace olma {
namespace {

using namespace std::string_literals;

// On error it records a failure and returns a fresh NewRegDocument, so the test can go on.
RegDocument Parse(std::string_view content) {
  auto parsed = ParseRegFile(content);
  if (const auto* error = std::get_if<RegParseError>(&parsed)) {
    ADD_FAILURE() << "line " << error->line << ": " << error->reason;
    return NewRegDocument();
  }
  return std::get<RegDocument>(std::move(parsed));
}

// "text:...", "number:..." or "other" for a found value, "missing" otherwise.
std::string Describe(const RegValue* value) {
  if (!value) return "missing";
  switch (value->kind) {
    case RegKind::kText:
      return "text:" + value->text;
    case RegKind::kNumber:
      return "number:" + std::to_string(value->number);
    case RegKind::kOther:
      break;
  }
  return "other";
}

// Byte order mark, CRLF, comments, every value kind, escapes, a continued hex list, other
// hives, a removal section and a key stored twice in different spelling.
const std::string kMixedStore =
    "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; written by hand\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n"
    "\"Sprache\"=\"GE\"\r\n"
    "\"Port\"=dword:0000076d\r\n"
    "@=\"default\"\r\n"
    "\"Prog_Path\"=\"C:\\\\Programme\\\\OLMA\\\\\"\r\n"
    "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
    "\"Binary\"=hex:01,02,\\\r\n"
    "  03,04,\\\r\n"
    "  05\r\n"
    "\"Expand\"=hex(2):25,00,41,00\r\n"
    "\"Gone\"=-\r\n"
    "\"Short\"=dword:A\r\n"
    "  \"Indented\" = \"x\"  \r\n"
    "\"a=b\"=\"c\"\r\n"
    "\"Empty\"=\"\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Only]\r\n"
    "\"X\"=\"y\"\r\n"
    "\r\n"
    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Removed]\r\n"
    "\r\n"
    "[hkey_local_machine\\software\\morvelia\\olma\\system]\r\n"
    "\"IP\"=\"first\"\r\n"
    "\"ip\"=\"second\"\r\n";

TEST(ParseRegFile, FindsValuesOfEveryKind) {
  const RegDocument document = Parse(kMixedStore);
  // The byte order mark and the first line's ending are kept, so that writing can reproduce them.
  EXPECT_TRUE(document.byte_order_mark);
  EXPECT_EQ(document.line_end, "\r\n");

  const std::string system = "SOFTWARE\\Morvelia\\OLMA\\System";
  // Key paths are given without the hive and match without regard to case. 0x76d reads as 1901,
  // and the single digit in dword:A as 10. Binary, expandable and removed values are "other". The
  // value under HKEY_CURRENT_USER is not found. The key's second spelling adds IP, and of "IP" and
  // "ip" the later one wins.
  struct Case {
    std::string key;
    std::string name;
    std::string expected;
  } cases[] = {
      {system, "Sprache", "text:GE"},
      {"software\\MORVELIA\\olma\\system", "SPRACHE", "text:GE"},
      {system, "Port", "number:1901"},
      {system, "", "text:default"},
      {system, "Prog_Path", "text:C:\\Programme\\OLMA\\"},
      {system, "Quote", "text:say \"hi\""},
      {system, "Binary", "other"},
      {system, "Expand", "other"},
      {system, "Gone", "other"},
      {system, "Short", "number:10"},
      {system, "Indented", "text:x"},
      {system, "a=b", "text:c"},
      {system, "Empty", "text:"},
      {system, "IP", "text:second"},
      {system, "Missing", "missing"},
      {"SOFTWARE\\Morvelia", "Sprache", "missing"},
      {"SOFTWARE\\Only", "X", "missing"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(FindRegValue(document, c.key, c.name)), c.expected)
        << c.key << " " << c.name;
  }
}

TEST(ParseRegFile, ReportsTheLineAndTheReason) {
  const std::string header = "Windows Registry Editor Version 5.00\r\n";
  const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\r\n";
  struct Case {
    std::string content;
    std::size_t line;
    std::string reason_part;
  } cases[] = {
      {"", 1, "first line"},
      {"REGEDIT4\r\n", 1, "first line"},
      {"\r\n" + header, 1, "first line"},
      {"\xFF\xFEW\0i\0"s, 1, "UTF-16"},
      {header + "\"x\"=\"y\"\r\n", 2, "before the first key"},
      {header + "[HKEY_LOCAL_MACHINE\\A\r\n", 2, "must end with"},
      {header + "[\\A]\r\n", 2, "without a hive"},
      {header + "[HKEY_LOCAL_MACHINE\\A\\\\B]\r\n", 2, "empty part"},
      {header + "[HKEY_LOCAL_MACHINE\\]\r\n", 2, "empty part"},
      {header + key + "\"x\"=\"C:\\OLMA\"\r\n", 3, "unknown escape \"\\O\""},
      {header + key + "\"x\"=\"open\r\n", 3, "closing quote"},
      {header + key + "\"x\"=\"C:\\\"\r\n", 3, "closing quote"},
      {header + key + "\"x\"=\"a\"b\r\n", 3, "after the closing quote"},
      {header + key + "\"x\"=dword:123456789\r\n", 3, "1 to 8 hex digits"},
      {header + key + "\"x\"=dword:\r\n", 3, "1 to 8 hex digits"},
      {header + key + "\"x\"=dword:0g\r\n", 3, "1 to 8 hex digits"},
      {header + key + "\"x\"=qword:1\r\n", 3, "unknown kind"},
      {header + key + "\"x\"=\r\n", 3, "unknown kind"},
      {header + key + "\"x\" \"y\"\r\n", 3, "no \"=\""},
      {header + key + "\"x\r\n", 3, "closing quote"},
      {header + key + "name=\"y\"\r\n", 3, "neither"},
      {"\xEF\xBB\xBF" + header + "\r\n; note\r\n" + key + "\r\ngarbage\r\n", 6, "neither"},
      {header + key + "\"b\"=hex:01,\\\n  02\n\"c\"=x\n", 5, "unknown kind"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseRegFile(c.content);
    const auto* error = std::get_if<RegParseError>(&parsed);
    if (!error) {
      ADD_FAILURE() << "parsed: " << c.content;
      continue;
    }
    EXPECT_EQ(error->line, c.line) << c.content;
    EXPECT_NE(error->reason.find(c.reason_part), std::string::npos)
        << c.content << " gave: " << error->reason;
  }
}

// Comments, blank lines and continued hex lists are kept as written, so output equals input both
// with CRLF and a BOM and with LF and none.
TEST(SerialiseRegFile, GivesBackWhatItParsed) {
  const std::string lf_store =
      "Windows Registry Editor Version 5.00\n"
      "; no byte order mark, LF\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n"
      "\"Binary\"=hex(7):41,00,00,00,\\\n"
      "  00,00\n"
      "[HKEY_USERS\\.DEFAULT]\n"
      "\n";
  for (const std::string& content : {kMixedStore, lf_store}) {
    EXPECT_EQ(SerialiseRegFile(Parse(content)), content);
  }
}

// The first line sets the ending for all lines, including the CRLF key line and the last line,
// which had no ending.
TEST(SerialiseRegFile, EndsEveryLineInTheFirstLinesStyle) {
  const std::string mixed =
      "Windows Registry Editor Version 5.00\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n"
      "\"x\"=\"y\"";
  EXPECT_EQ(SerialiseRegFile(Parse(mixed)),
            "Windows Registry Editor Version 5.00\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n"
            "\"x\"=\"y\"\n");
}

// An empty name is written as @, and backslashes and quotes are escaped in names and texts.
// Numbers become eight lowercase hex digits: 640000 gives 0009c400.
TEST(RegValueLine, EscapesNamesAndTexts) {
  struct Case {
    RegValue value;
    std::string line;
  } cases[] = {
      {{"Sprache", RegKind::kText, "GE", 0}, "\"Sprache\"=\"GE\""},
      {{"", RegKind::kText, "default", 0}, "@=\"default\""},
      {{"a\"b\\c", RegKind::kText, "C:\\x\\\"y\"", 0}, "\"a\\\"b\\\\c\"=\"C:\\\\x\\\\\\\"y\\\"\""},
      {{"Timeout_DSP_Std", RegKind::kNumber, {}, 640000}, "\"Timeout_DSP_Std\"=dword:0009c400"},
      {{"Max", RegKind::kNumber, {}, 0xFFFFFFFF}, "\"Max\"=dword:ffffffff"},
  };
  for (const auto& c : cases) EXPECT_EQ(RegValueLine(c.value), c.line);
}

// Random soups of the format's own tokens and mutations of a valid store: parsing never
// crashes, anything accepted survives a rewrite unchanged, and a written value reads back.
TEST(ParseRegFile, RandomInputNeverBreaksIt) {
  // Encoding marks and a NUL byte are among the tokens, alongside the format's own syntax.
  const std::vector<std::string> tokens = {
      "Windows Registry Editor Version 5.00",
      "\r\n",
      "\n",
      "\r",
      "[",
      "]",
      "-",
      "HKEY_LOCAL_MACHINE",
      "HKEY_CURRENT_USER",
      "\\",
      "\"",
      "=",
      "@",
      "dword:",
      "hex:",
      "hex(2):",
      "0a",
      ",",
      " ",
      ";",
      "\xEF\xBB\xBF",
      "\xFF\xFE",
      "\0"s,
      "SOFTWARE",
      "x",
  };
  // Key and name parts with brackets, spaces, quotes, backslashes, a leading '-' and '@'.
  // IsKeyPath drops any key that cannot be written.
  const std::vector<std::string> parts = {"SOFTWARE", "a]b", " sp ", "\"q\"", "\\\\", "-x", "@"};
  // The fixed seed gives every run the same inputs, so a failure repeats.
  std::mt19937 random(20240611);
  // Uniform over 0 to count-1, so count must not be zero. pick(size + 1) also allows the end of
  // the content as a position.
  const auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };

  for (int round = 0; round < 3000; ++round) {
    std::string content;
    // Even rounds make 1 to 4 edits to kMixedStore: insert a token, erase up to 7 characters, or
    // overwrite one byte. Odd rounds join up to 39 tokens, starting with a valid header in four
    // rounds out of five.
    if (round % 2 == 0) {
      content = kMixedStore;
      for (int edit = 0, edits = 1 + static_cast<int>(pick(4)); edit < edits; ++edit) {
        const std::size_t at = pick(content.size() + 1);
        switch (pick(3)) {
          case 0:
            content.insert(at, tokens[pick(tokens.size())]);
            break;
          case 1:
            content.erase(at, pick(8));
            break;
          default:
            if (at < content.size()) content[at] = static_cast<char>(pick(256));
        }
      }
    } else {
      if (pick(5) != 0) content = "Windows Registry Editor Version 5.00\r\n";
      for (int i = 0, count = static_cast<int>(pick(40)); i < count; ++i) {
        content += tokens[pick(tokens.size())];
      }
    }

    auto parsed = ParseRegFile(content);
    auto* document = std::get_if<RegDocument>(&parsed);
    // Rejected input is fine; only accepted documents must round-trip.
    if (!document) continue;
    const std::string written = SerialiseRegFile(*document);
    const auto reparsed = ParseRegFile(written);
    ASSERT_TRUE(std::holds_alternative<RegDocument>(reparsed)) << content;
    // The second writing is compared with the first, not with content, because writing unifies
    // line endings.
    ASSERT_EQ(SerialiseRegFile(std::get<RegDocument>(reparsed)), written) << content;

    std::string key = parts[pick(parts.size())];
    if (pick(2)) key += "\\" + parts[pick(parts.size())];
    if (!IsKeyPath(key)) continue;
    const RegValue value{parts[pick(parts.size())], RegKind::kText, parts[pick(parts.size())], 0};
    // SetRegValue changes the accepted document in place. After writing and parsing again, the
    // value must read back as the same text.
    SetRegValue(*document, key, value);
    const auto changed = ParseRegFile(SerialiseRegFile(*document));
    const auto* changed_document = std::get_if<RegDocument>(&changed);
    ASSERT_NE(changed_document, nullptr) << content << "\nkey " << key;
    EXPECT_EQ(Describe(FindRegValue(*changed_document, key, value.name)), "text:" + value.text)
        << content << "\nkey " << key;
  }
}

}  // namespace
}  // namespace olma
