/*
 * Tests ReadJson, which returns either a JsonValue tree or a JsonError with a line, a column and a
 * reason. The cases cover a document with a byte order mark and CRLF line ends, string escapes
 * including surrogate pairs, errors placed exactly, a depth limit, and random damage to input.
 */
#include "platform/posix/json_reader.h"

#include <gtest/gtest.h>

#include <random>

namespace olma {
namespace {

using Kind = JsonValue::Kind;

// An error becomes a test failure that shows its position. An empty value is then returned, so the
// caller's later checks run against it instead of reading a missing alternative.
const JsonValue& Read(const std::variant<JsonValue, JsonError>& read) {
  if (const auto* error = std::get_if<JsonError>(&read)) {
    ADD_FAILURE() << "line " << error->line << " column " << error->column << ": " << error->reason;
    // Static, so the returned reference outlives the call.
    static const JsonValue kNothing;
    return kNothing;
  }
  return std::get<JsonValue>(read);
}

TEST(ReadJson, ReadsTheShapeOfSystemJson) {
  // The text begins with a UTF-8 byte order mark, which the reader must pass over.
  const auto read = ReadJson(
      "\xEF\xBB\xBF{\r\n  \"Win32_OperatingSystem\": [\n"
      "    {\"Caption\": \"Microsoft Windows 10 Pro\", \"OSLanguage\": 1031,\n"
      "     \"CSDVersion\": null, \"Primary\": true, \"Ratio\": -1.5e+3, \"Tags\": []}\n"
      "  ],\n  \"Win32_Processor\": []\n}\n");
  const JsonValue& document = Read(read);
  ASSERT_EQ(document.kind, Kind::kObject);
  // Members are kept in the order the document lists them.
  ASSERT_EQ(document.members.size(), 2u);
  EXPECT_EQ(document.members[0].name, "Win32_OperatingSystem");
  EXPECT_EQ(document.members[1].name, "Win32_Processor");
  const JsonValue& os = document.members[0].value.items.at(0);
  ASSERT_EQ(os.members.size(), 6u);
  // Numbers keep their source text, so "-1.5e+3" is not reformatted. null, true and [] leave text
  // empty, and a bool's value is in boolean.
  const std::pair<Kind, std::string> expected[] = {{Kind::kString, "Microsoft Windows 10 Pro"},
                                                   {Kind::kNumber, "1031"},
                                                   {Kind::kNull, ""},
                                                   {Kind::kBool, ""},
                                                   {Kind::kNumber, "-1.5e+3"},
                                                   {Kind::kArray, ""}};
  for (std::size_t i = 0; i < os.members.size(); ++i) {
    EXPECT_EQ(os.members[i].value.kind, expected[i].first) << os.members[i].name;
    EXPECT_EQ(os.members[i].value.text, expected[i].second) << os.members[i].name;
  }
  EXPECT_TRUE(os.members[3].value.boolean);
}

TEST(ReadJson, StringEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0041\u00e4\u20AC")", "A\xC3\xA4\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\u0000x")", std::string("\0x", 2)},
      {"\"schlie\xC3\x9F"
       "en\"",
       "schlie\xC3\x9F"
       "en"},
  };
  for (const auto& [text, expected] : cases) {
    const auto read = ReadJson(text);
    const JsonValue& value = Read(read);
    EXPECT_EQ(value.kind, Kind::kString) << text;
    EXPECT_EQ(value.text, expected) << text;
  }
}

TEST(ReadJson, RefusesBrokenTextAndSaysWhere) {
  struct Case {
    std::string text;
    std::size_t line;
    std::size_t column;
  };
  const Case cases[] = {
      {"", 1, 1},
      {"   ", 1, 4},
      {"{", 1, 2},
      {"{\"a\" 1}", 1, 6},
      {"{\"a\": 1,}", 1, 9},
      {"{a: 1}", 1, 2},
      {"[1 2]", 1, 4},
      {"[1,]", 1, 4},
      {"\"open", 1, 6},
      {"\"tab\there\"", 1, 5},
      {"\"\\x\"", 1, 3},
      {"\"\\u12G4\"", 1, 6},
      {"\"\\ud800\"", 1, 8},
      {"\"\\udc00\"", 1, 8},
      {"\"\\ud800\\u0041\"", 1, 14},
      {"01", 1, 2},
      {"-", 1, 2},
      {"1.", 1, 3},
      {"1e", 1, 3},
      {"+1", 1, 1},
      {"tru", 1, 1},
      {"nul", 1, 1},
      {"{}\n{}", 2, 1},
      {"{\n  \"a\": [\n    1,\n    x\n  ]\n}", 4, 5},
  };
  for (const Case& c : cases) {
    const auto read = ReadJson(c.text);
    const auto* error = std::get_if<JsonError>(&read);
    ASSERT_NE(error, nullptr) << c.text;
    EXPECT_FALSE(error->reason.empty());
    EXPECT_EQ(error->line, c.line) << c.text << ": " << error->reason;
    EXPECT_EQ(error->column, c.column) << c.text << ": " << error->reason;
  }
}

TEST(ReadJson, NestingIsBounded) {
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  // kJsonMaxDepth levels are accepted and one more is refused.
  EXPECT_TRUE(std::holds_alternative<JsonValue>(ReadJson(nested(kJsonMaxDepth))));
  EXPECT_TRUE(std::holds_alternative<JsonError>(ReadJson(nested(kJsonMaxDepth + 1))));
  // Far deeper than any stack would carry if it were followed.
  const auto deep = ReadJson(std::string(1'000'000, '[') + std::string(1'000'000, '{'));
  ASSERT_TRUE(std::holds_alternative<JsonError>(deep));
  EXPECT_EQ(std::get<JsonError>(deep).reason, "nested too deeply");
}

// Random bytes and random damage to a good document never crash or hang the reader, and
// whatever it accepts it accepts whole.
TEST(ReadJson, SurvivesRandomInput) {
  const std::string good =
      R"({"Win32_OperatingSystem": [{"Caption": "Microsoft Windows 10 Pro", "OSLanguage": 1031,)"
      R"( "X": [true, false, null, -0.5e-3, "\u00e4\ud83d\ude00"], "Y": {}}]})";
  const std::string alphabet = "{}[]\":,\\ \n\t0123456789-+.eEtrufalsn\x01\xC3\xA4\xFF";
  // The fixed seed gives every run the same sequence of inputs.
  std::mt19937 random(20240611);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Even rounds apply 1 to 4 edits to the good document. Odd rounds build up to 63 random
    // characters from the alphabet.
    if (round % 2 == 0) {
      text = good;
      const int damage = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < damage; ++i) {
        const std::size_t at = random() % text.size();
        switch (random() % 3) {
          case 0:
            text[at] = alphabet[random() % alphabet.size()];
            break;
          case 1:
            // erase stops at the end of the string, so cutting near the end is fine.
            text.erase(at, 1 + random() % 8);
            break;
          default:
            text.insert(at, 1, alphabet[random() % alphabet.size()]);
        }
        // Keeping the text non-empty means the next random() % text.size() never divides by zero.
        if (text.empty()) text = "x";
      }
    } else {
      text.resize(random() % 64);
      for (char& c : text) c = alphabet[random() % alphabet.size()];
    }
    const auto read = ReadJson(text);
    if (const auto* error = std::get_if<JsonError>(&read)) {
      EXPECT_FALSE(error->reason.empty());
      EXPECT_GE(error->line, 1u);
    } else {
      ++accepted;
    }
  }
  // At least one round must produce text the reader accepts.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace olma
