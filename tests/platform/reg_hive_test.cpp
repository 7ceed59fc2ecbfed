/*
 * Checks the in-memory model of a .reg file. ParseRegFile turns text into a RegDocument,
 * SetRegValue and DeleteRegKey edit it, ListRegSubkeys and FindRegValue query it, and
 * SerialiseRegFile writes it back. Most cases parse a before text, apply one change and compare
 * the whole serialisation with an expected after text, so they check both what changes and every
 * byte that must stay as it was stored. Keys are given without the hive and match without regard
 * to case. Only HKEY_LOCAL_MACHINE sections that are not removal sections count as the key.
 */
#include "platform/posix/reg_hive.h"

#include <gtest/gtest.h>

#include <functional>

namespace olma {
namespace {

// A parse error becomes a test failure naming its line and reason. The helper then returns an
// empty document, so the rest of the test still runs instead of stopping on a wrong variant
// access.
RegDocument Parse(std::string_view content) {
  auto parsed = ParseRegFile(content);
  if (const auto* error = std::get_if<RegParseError>(&parsed)) {
    ADD_FAILURE() << "line " << error->line << ": " << error->reason;
    return NewRegDocument();
  }
  return std::get<RegDocument>(std::move(parsed));
}

// A text value keeps its content in the string field and 0 as its number; Number below does the
// reverse with an empty string.
RegValue Text(std::string name, std::string text) {
  return RegValue{std::move(name), RegKind::kText, std::move(text), 0};
}

RegValue Number(std::string name, std::uint32_t number) {
  return RegValue{std::move(name), RegKind::kNumber, {}, number};
}

// This header ends in a bare line feed, not the CRLF written for a new document; the expected
// texts below show that line ends are kept as they were read.
const std::string kHeader = "Windows Registry Editor Version 5.00\n";

// A document built from nothing is written with CRLF ends, a blank line after the header and after
// each section, and sections in the order their keys were first set. 560 becomes eight hex digits,
// dword:00000230, and an empty value name is written as @.
TEST(SetRegValue, NewStoreIsWrittenInTheUsualLayout) {
  RegDocument document = NewRegDocument();
  SetRegValue(document, "SOFTWARE\\Morvelia\\OLMA\\System", Text("Sprache", "GE"));
  SetRegValue(document, "SOFTWARE\\Morvelia\\OLMA\\System", Number("Timeout_DSP_Audiom", 560));
  SetRegValue(document, "SOFTWARE\\Other", Text("", "x"));
  EXPECT_EQ(SerialiseRegFile(document),
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n"
            "\"Sprache\"=\"GE\"\r\n"
            "\"Timeout_DSP_Audiom\"=dword:00000230\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n"
            "@=\"x\"\r\n"
            "\r\n");
}

// Each case parses before, runs change and compares the full output with after, so any unwanted
// edit anywhere in the file shows up as a mismatch.
TEST(SetRegValue, ChangesOnlyWhatItWrites) {
  struct Case {
    std::string name;
    std::string before;
    std::function<void(RegDocument&)> change;
    std::string after;
  } cases[] = {
      {"overwrites in place, keeping the stored spelling",
       kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia]\n\"Sprache\"=\"GE\"\n\"IP\"=\"\"\n",
       [](RegDocument& d) { SetRegValue(d, "software\\MORVELIA", Text("SPRACHE", "EN")); },
       kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia]\n\"Sprache\"=\"EN\"\n\"IP\"=\"\"\n"},
      {"a new value goes after the last value, before blank and comment lines",
       kHeader +
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"x\"=\"1\"\n\n; next\n[HKEY_LOCAL_MACHINE\\B]\n",
       [](RegDocument& d) { SetRegValue(d, "SOFTWARE\\A", Number("y", 2)); },
       kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"x\"=\"1\"\n\"y\"=dword:00000002\n\n; next\n"
                 "[HKEY_LOCAL_MACHINE\\B]\n"},
      {"a new value in a key without values follows its key line",
       kHeader + "[HKEY_LOCAL_MACHINE\\A]\n\n",
       [](RegDocument& d) { SetRegValue(d, "a", Text("x", "1")); },
       kHeader + "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"1\"\n\n"},
      {"a new key is spelled as the keys above it are stored, after a blank line",
       kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\n\"x\"=\"1\"",
       [](RegDocument& d) { SetRegValue(d, "software\\morvelia\\New\\Sub", Text("y", "2")); },
       kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\n\"x\"=\"1\"\n\n"
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\New\\Sub]\n\"y\"=\"2\"\n\n"},
      {"a value changes kind, a continued hex list included",
       kHeader + "[HKEY_LOCAL_MACHINE\\A]\n\"t\"=\"5\"\n\"h\"=hex:01,\\\n  02\n\"z\"=\"\"\n",
       [](RegDocument& d) {
         // The text value t becomes a dword on its own line, keeping its place.
         SetRegValue(d, "A", Number("t", 5));
         // The hex list and its continuation line are replaced as a whole by one text line, and z
         // after them is left alone.
         SetRegValue(d, "A", Text("h", "now text"));
       },
       kHeader + "[HKEY_LOCAL_MACHINE\\A]\n\"t\"=dword:00000005\n\"h\"=\"now text\"\n\"z\"=\"\"\n"},
      // Found by fuzzing: the new value was read back as the rest of the hex list.
      {"a new value after a hex list with a dangling backslash stays a value",
       kHeader + "[HKEY_LOCAL_MACHINE\\A]\n\"h\"=hex:01,02,\\",
       [](RegDocument& d) {
         // The check reparses the output to make sure Sprache comes back as its own value; the
         // expected text keeps the line ending in a backslash and puts the new value on the next
         // line.
         SetRegValue(d, "A", Text("Sprache", "EN"));
         const RegDocument again = Parse(SerialiseRegFile(d));
         const RegValue* value = FindRegValue(again, "A", "Sprache");
         ASSERT_NE(value, nullptr);
         EXPECT_EQ(value->text, "EN");
       },
       kHeader + "[HKEY_LOCAL_MACHINE\\A]\n\"h\"=hex:01,02,\\\n\"Sprache\"=\"EN\"\n"},
      {"of a key stored twice, the value that counts is changed",
       kHeader +
           "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"old\"\n[HKEY_LOCAL_MACHINE\\a]\n\"V\"=\"newer\"\n",
       [](RegDocument& d) { SetRegValue(d, "A", Text("v", "newest")); },
       kHeader +
           "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"old\"\n[HKEY_LOCAL_MACHINE\\a]\n\"V\"=\"newest\"\n"},
      {"the same key in another hive or a removal section is not the key",
       kHeader + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"cu\"\n[-HKEY_LOCAL_MACHINE\\A]\n",
       [](RegDocument& d) { SetRegValue(d, "A", Text("v", "lm")); },
       kHeader + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"cu\"\n[-HKEY_LOCAL_MACHINE\\A]\n\n"
                 "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"lm\"\n\n"},
      {"a key with its subkeys is deleted, other keys and hives stay",
       kHeader + "[HKEY_LOCAL_MACHINE\\U\\OLMA 5.2]\n\"v\"=\"1\"\n\n"
                 "[HKEY_LOCAL_MACHINE\\U\\OLMA 5.2 Rev 4102]\n\n"
                 "[HKEY_LOCAL_MACHINE\\u\\olma 5.2\\Sub\\Deeper]\n\n"
                 "[HKEY_CURRENT_USER\\U\\OLMA 5.2]\n",
       [](RegDocument& d) { EXPECT_TRUE(DeleteRegKey(d, "U\\OLMA 5.2")); },
       kHeader +
           "[HKEY_LOCAL_MACHINE\\U\\OLMA 5.2 Rev 4102]\n\n[HKEY_CURRENT_USER\\U\\OLMA 5.2]\n"},
      {"a key that only its subkeys' sections show is deleted with them",
       kHeader + "[HKEY_LOCAL_MACHINE\\A\\B\\C]\n\"v\"=\"1\"\n[HKEY_LOCAL_MACHINE\\D]\n",
       [](RegDocument& d) { EXPECT_TRUE(DeleteRegKey(d, "a\\b")); },
       kHeader + "[HKEY_LOCAL_MACHINE\\D]\n"},
      {"deleting a missing key or the hive changes nothing",
       kHeader + "[HKEY_LOCAL_MACHINE\\A]\n[HKEY_CURRENT_USER\\B]\n",
       [](RegDocument& d) {
         // B exists only under HKEY_CURRENT_USER, so in the machine hive it is missing.
         EXPECT_FALSE(DeleteRegKey(d, "B"));
         EXPECT_FALSE(DeleteRegKey(d, "A\\B"));
         // An empty path names the hive itself, which is not deleted: false, and the text is
         // unchanged.
         EXPECT_FALSE(DeleteRegKey(d, ""));
       },
       kHeader + "[HKEY_LOCAL_MACHINE\\A]\n[HKEY_CURRENT_USER\\B]\n"},
  };
  // Each case starts from a freshly parsed document, so no case depends on another.
  for (const auto& c : cases) {
    RegDocument document = Parse(c.before);
    c.change(document);
    EXPECT_EQ(SerialiseRegFile(document), c.after) << c.name;
  }
}

// Only the next path part below the key is listed, once per name whatever its case, in the order
// it first appears. Other hives, removal sections and keys that only share a text prefix, such as
// Uninstall2, are left out. Only is listed although it has no section of its own, only one for its
// Deeper subkey.
TEST(ListRegSubkeys, DirectSubkeysInStoreOrder) {
  const RegDocument document =
      Parse(kHeader +
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Uninstall\\OLMA 5.2 Rev 4102]\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Uninstall2\\Not Below]\n"
            "[HKEY_LOCAL_MACHINE\\software\\uninstall\\Only\\Deeper]\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Uninstall\\olma 5.2 rev 4102\\x]\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Uninstall\\Other Hive]\n"
            "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Uninstall\\Removed]\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Uninstall\\OLMA 5.3 Rev 4435]\n");
  // An empty key lists the top level of the hive, and a key with no subkeys or no sections gives
  // an empty list.
  struct Case {
    std::string key;
    std::vector<std::string> subkeys;
  } cases[] = {
      {"SOFTWARE\\Uninstall", {"OLMA 5.2 Rev 4102", "Only", "OLMA 5.3 Rev 4435"}},
      {"Software\\UNINSTALL\\only", {"Deeper"}},
      {"", {"SOFTWARE"}},
      {"SOFTWARE\\Uninstall\\OLMA 5.3 Rev 4435", {}},
      {"SOFTWARE\\Missing", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ListRegSubkeys(document, c.key), c.subkeys) << c.key;
}

// An empty path is valid and names the hive root. A leading, trailing or doubled backslash leaves
// an empty part, and that is refused.
TEST(IsKeyPath, RefusesEmptyParts) {
  struct Case {
    std::string key;
    bool valid;
  } cases[] = {
      {"", true},
      {"SOFTWARE", true},
      {"SOFTWARE\\Morvelia\\OLMA 5.2 Rev 4102", true},
      {"\\SOFTWARE", false},
      {"SOFTWARE\\", false},
      {"SOFTWARE\\\\Morvelia", false},
      {"\\", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsKeyPath(c.key), c.valid) << c.key;
}

}  // namespace
}  // namespace olma
