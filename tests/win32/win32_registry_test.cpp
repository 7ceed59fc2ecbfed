/*
 * Tests Win32Registry through a RootedRegistry that keeps every key below a test root under
 * HKEY_LOCAL_MACHINE, first with the shared registry contract tests and then with checks of its
 * own. ReadRaw and WriteRaw reach the same keys through the plain Windows API, bypassing the
 * backend, so the tests can plant values the backend would never write and inspect the types and
 * bytes it stores. The checks cover which value types read as text, how text and numbers are
 * written, the failure text of a refused write, the separate 32-bit and 64-bit views, and removal
 * of older installations from the view where each was found.
 */
#include "platform/win32/win32_registry.h"

#include "platform/win32/win32_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/test_launcher.h"
#include "handoff/older_installations.h"
#include "platform/registry_contract.h"
#include "platform/win32/win32_text.h"
#include "win32/rooted_registry.h"

namespace olma::testing {
namespace {

// Wraps a new Win32Registry in a RootedRegistry rooted at FreshTestRoot(), so the tests' keys stay
// below that root.
std::unique_ptr<RootedRegistry> TestHive() {
  return std::make_unique<RootedRegistry>(std::make_unique<Win32Registry>(), FreshTestRoot());
}

// Windows keeps subkeys sorted by name, whatever order they were made in.
INSTANTIATE_TEST_SUITE_P(Windows, RegistryContractTest,
                         ::testing::Values(RegistryBackend{
                             "Windows", [](const std::string&) { return TestHive(); }, true}),
                         [](const auto& info) { return info.param.name; });

// A value as the system keeps it, read without the backend.
struct RawValue {
  // Stays REG_NONE until a successful query fills it in.
  DWORD type = REG_NONE;
  // The data exactly as returned by the system, with no terminator added or removed.
  std::vector<BYTE> bytes;
};

// Opens the key in the given view and queries twice: first with no buffer to learn the size, then
// into a buffer of that size; a missing key or value, or either failing query, gives nullopt.
std::optional<RawValue> ReadRaw(REGSAM view, const std::string& key, const std::string& name) {
  HKEY open = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), 0, KEY_QUERY_VALUE | view, &open) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  RawValue value;
  DWORD size = 0;
  LONG result = RegQueryValueExW(open, Wide(name).c_str(), nullptr, &value.type, nullptr, &size);
  if (result == ERROR_SUCCESS) {
    value.bytes.resize(size);
    result =
        RegQueryValueExW(open, Wide(name).c_str(), nullptr, &value.type, value.bytes.data(), &size);
  }
  // The key is closed whatever the query gave, before the result is judged.
  RegCloseKey(open);
  if (result != ERROR_SUCCESS) return std::nullopt;
  return value;
}

// Creates the key if needed in the given view and stores the bytes under the given type unchanged,
// so values of any type and shape can be planted.
bool WriteRaw(REGSAM view, const std::string& key, const std::string& name, DWORD type,
              const void* data, DWORD size) {
  HKEY open = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE | view,
                      nullptr, &open, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const bool written = RegSetValueExW(open, Wide(name).c_str(), 0, type,
                                      static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  RegCloseKey(open);
  return written;
}

// Takes the raw UTF-16 bytes, two per character since wchar_t is 16 bits on Windows; a terminator
// is included only when the string itself holds one.
std::vector<BYTE> Utf16Bytes(const std::wstring& text) {
  const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
  return std::vector<BYTE>(bytes, bytes + text.size() * sizeof(wchar_t));
}

TEST(Win32Registry, ReadsTextAndNumbersAsTheSystemStoresThemAndNothingElse) {
  const auto hive = TestHive();
  const std::string key = hive->Below("Values");
  // The largest DWORD, to show numbers are read back unsigned.
  const DWORD number = 4294967295u;
  const unsigned long long wide_number = 7;
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> bytes;
    // nullopt where the backend must refuse the type instead of converting it.
    std::optional<std::string> read;
  } cases[] = {
      {"ended text", REG_SZ, Utf16Bytes(std::wstring(L"GE") + L'\0'), "GE"},
      {"text without its end", REG_SZ, Utf16Bytes(L"EN"), "EN"},
      {"text with an early end", REG_SZ, Utf16Bytes(std::wstring(L"ab\0cd", 5)), "ab"},
      {"empty text", REG_SZ, {}, ""},
      {"text beyond ASCII", REG_SZ, Utf16Bytes(L"M\u00fcller \u20ac"),
       "M\xC3\xBCller \xE2\x82\xAC"},
      {"expandable text, unexpanded", REG_EXPAND_SZ, Utf16Bytes(L"%TEMP%\\x"), "%TEMP%\\x"},
      {"largest number", REG_DWORD,
       std::vector<BYTE>(reinterpret_cast<const BYTE*>(&number),
                         reinterpret_cast<const BYTE*>(&number) + 4),
       "4294967295"},
      {"64-bit number", REG_QWORD,
       std::vector<BYTE>(reinterpret_cast<const BYTE*>(&wide_number),
                         reinterpret_cast<const BYTE*>(&wide_number) + 8),
       std::nullopt},
      {"bytes", REG_BINARY, {1, 2, 3}, std::nullopt},
      {"text list", REG_MULTI_SZ, Utf16Bytes(std::wstring(L"a\0b\0\0", 5)), std::nullopt},
  };
  // Values are planted in the 32-bit view, which the backend reads as its own; text without its
  // terminator, with an early one, or with no bytes at all must still read.
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteRaw(KEY_WOW64_32KEY, key, c.name, c.type, c.bytes.data(),
                         static_cast<DWORD>(c.bytes.size())))
        << c.name;
    EXPECT_EQ(hive->ReadText("Values", c.name), c.read) << c.name;
  }
  EXPECT_EQ(hive->ReadText("Values", "missing"), std::nullopt);
}

TEST(Win32Registry, WritesTextWithItsEndAndNumbersAsDoubleWords) {
  const auto hive = TestHive();
  ASSERT_TRUE(hive->WriteText("Values", "Name", "M\xC3\xBCller"));
  ASSERT_TRUE(hive->WriteNumber("Values", "Port", 1909));
  const auto text = ReadRaw(KEY_WOW64_32KEY, hive->Below("Values"), "Name");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(text->bytes, Utf16Bytes(std::wstring(L"M\u00fcller") + L'\0'));
  const auto port = ReadRaw(KEY_WOW64_32KEY, hive->Below("Values"), "Port");
  ASSERT_TRUE(port.has_value());
  EXPECT_EQ(port->type, static_cast<DWORD>(REG_DWORD));
  // 1909 is 0x0775, stored little-endian in four bytes.
  EXPECT_EQ(port->bytes, (std::vector<BYTE>{0x75, 0x07, 0, 0}));
}

// A key below a volatile one must be volatile too: the system refuses the write, and the
// launcher learns why.
TEST(Win32Registry, AWriteTheSystemRefusesFailsWithTheSystemsReason) {
  const auto hive = TestHive();
  // A fresh hive reports no failure before any write.
  EXPECT_EQ(hive->LastFailure(), "");
  HKEY made = nullptr;
  // Made with the plain API, since only REG_OPTION_VOLATILE gives the parent that makes the
  // following write fail.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(hive->Below("Volatile")).c_str(), 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &made,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(made);

  EXPECT_FALSE(hive->WriteText("Volatile\\Lasting", "Sprache", "GE"));
  const std::string failure = hive->LastFailure();
  EXPECT_NE(failure.find("Volatile\\Lasting\\Sprache cannot be written: "), std::string::npos)
      << failure;
  // The failure text must also hold the system's error number in parentheses.
  EXPECT_NE(failure.find("(" + std::to_string(ERROR_CHILD_MUST_BE_VOLATILE) + ")"),
            std::string::npos)
      << failure;
  // A value in the volatile key itself can still be written; only the lasting subkey below it is
  // refused.
  EXPECT_TRUE(hive->WriteNumber("Volatile", "Poll_Aud", 0));
}

TEST(Win32Registry, TheLaunchersViewIsThe32BitOneAndEachViewKeepsItsOwnKeys) {
  const auto hive = TestHive();
  Registry& launchers = *hive;
  // OtherView gives the other view of the same root; the raw reads below show the launcher's own
  // is the 32-bit one.
  ASSERT_NE(launchers.OtherView(), nullptr);
  Registry& other = *launchers.OtherView();

  ASSERT_TRUE(launchers.WriteText("Key\\Sub", "View", "32"));
  EXPECT_EQ(other.ReadText("Key\\Sub", "View"), std::nullopt);
  // The other view is still empty at the root, although the launcher's view now holds Key\\Sub.
  EXPECT_TRUE(other.ListSubkeys("").empty());
  ASSERT_TRUE(other.WriteText("Key\\Sub", "View", "64"));
  EXPECT_EQ(launchers.ReadText("Key\\Sub", "View"), "32");
  EXPECT_EQ(other.ReadText("Key\\Sub", "View"), "64");

  // Where a 32-bit program, such as the product, finds its values.
  const auto raw32 = ReadRaw(KEY_WOW64_32KEY, hive->Below("Key\\Sub"), "View");
  ASSERT_TRUE(raw32.has_value());
  EXPECT_EQ(raw32->bytes, Utf16Bytes(std::wstring(L"32") + L'\0'));
  const auto raw64 = ReadRaw(KEY_WOW64_64KEY, hive->Below("Key\\Sub"), "View");
  ASSERT_TRUE(raw64.has_value());
  EXPECT_EQ(raw64->bytes, Utf16Bytes(std::wstring(L"64") + L'\0'));

  // Deleting Key in the other view removes it with its subkey there and leaves the launcher's
  // copy; a second delete fails, as nothing is left to delete.
  EXPECT_TRUE(other.DeleteKey("Key"));
  EXPECT_FALSE(other.DeleteKey("Key"));
  EXPECT_EQ(launchers.ReadText("Key\\Sub", "View"), "32");
  EXPECT_EQ(launchers.ListSubkeys("Key"), std::vector<std::string>{"Sub"});
  EXPECT_TRUE(other.ListSubkeys("").empty());
}

TEST(Win32Registry, OlderInstallationsGoFromTheViewWhereTheyWereFound) {
  // Only the registry is real here; files, shell, processes and the rest come from TestLauncher's
  // fakes.
  TestLauncher t;
  const auto hive = TestHive();
  Registry& other = *hive->OtherView();
  Launcher launcher(Platform{*hive, t.files, t.ticking, t.shell, t.toolkit, t.sockets, t.processes,
                             t.system_query, t.window_list});
  const std::string uninstall(kUninstallKey);
  // Each uninstall entry names its view, its subkey, its uninstaller's folder, and whether
  // RemoveOlderInstallations must remove it; the last has the same subkey as the first but lives
  // in the other view.
  struct Entry {
    Registry* view;
    std::string subkey;
    std::string folder;
    bool removed;
  } entries[] = {
      {hive.get(), "OLMA 5.1 Rev 4001", "old32", true},
      {&other, "OLMA 5.2 Rev 4102", "old64", true},
      {&other, "OLMA 5.3 Rev 4435", "current64", false},
      {&other, "OLMA 5.1 Rev 4001", "same name64", true},
  };
  // Each folder gets an uninstaller with its .dat and .ini, and the entry's view gets an
  // UninstallString pointing at that uninstaller.
  for (const Entry& entry : entries) {
    t.machine.Write(entry.folder + "/unins000.exe", "x");
    t.machine.Write(entry.folder + "/unins000.dat", "x");
    t.machine.Write(entry.folder + "/unins000.ini", "x");
    ASSERT_TRUE(entry.view->WriteText(uninstall + "\\" + entry.subkey, "UninstallString",
                                      t.machine / entry.folder + "\\unins000.exe"));
  }

  RemoveOlderInstallations(launcher);

  // A removed entry loses its UninstallString and its uninstaller's .exe and .ini; a kept one
  // keeps them; the .dat file stays in every case.
  for (const Entry& entry : entries) {
    const std::string where = entry.subkey + (entry.view == &other ? " (64-bit)" : " (32-bit)");
    EXPECT_EQ(entry.view->ReadText(uninstall + "\\" + entry.subkey, "UninstallString").has_value(),
              !entry.removed)
        << where;
    EXPECT_EQ(t.files.FileExists(t.machine / entry.folder + "\\unins000.exe"), !entry.removed)
        << where;
    EXPECT_EQ(t.files.FileExists(t.machine / entry.folder + "\\unins000.ini"), !entry.removed)
        << where;
    EXPECT_TRUE(t.files.FileExists(t.machine / entry.folder + "\\unins000.dat")) << where;
  }
}

}  // namespace
}  // namespace olma::testing
