/*
 * Runs one set of behaviour checks against any Registry backend, here the in-memory
 * MemoryRegistry; other test files instantiate the same suite for their own backend. Each test
 * gets a new registry from the parameter's make function in its own temporary folder. Listed
 * adjusts expected subkey orders for backends that sort by name, so the same expectations fit both
 * creation order and name order.
 */
#include "platform/registry_contract.h"

#include <algorithm>
#include <cctype>

#include "fakes/memory_registry.h"

namespace olma::testing {

// Without the flag, the creation order is returned as given. With it, names sort by the uppercase
// form of each byte, so case does not matter, and a name that is a prefix of a longer one comes
// first: OLMA 5.2 Rev 4102 before OLMA 5.2 Rev 4102 Extra.
std::vector<std::string> RegistryContractTest::Listed(
    std::vector<std::string> made_in_order) const {
  if (GetParam().lists_subkeys_by_name) {
    std::ranges::sort(made_in_order, [](const std::string& a, const std::string& b) {
      return std::ranges::lexicographical_compare(a, b, [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) <
               std::toupper(static_cast<unsigned char>(y));
      });
    });
  }
  return made_in_order;
}

namespace {

const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Keys and names match whatever their case, and a write of either kind replaces an existing value
// of the other kind. Numbers read back as decimal text, and a value is found only at its exact
// key, not at a parent or child key.
TEST_P(RegistryContractTest, ValuesMatchWithoutRegardToCase) {
  Registry& registry = *registry_;
  EXPECT_EQ(registry.ReadText("SOFTWARE\\Morvelia", "Sprache"), std::nullopt);
  ASSERT_TRUE(registry.WriteText("SOFTWARE\\Morvelia", "Sprache", "GE"));
  ASSERT_TRUE(registry.WriteNumber("software\\MORVELIA", "Port", 1909));
  EXPECT_EQ(registry.ReadText("Software\\morvelia", "SPRACHE"), "GE");
  EXPECT_EQ(registry.ReadText("SOFTWARE\\Morvelia", "port"), "1909");

  ASSERT_TRUE(registry.WriteText("SOFTWARE\\MORVELIA", "port", "x"));
  ASSERT_TRUE(registry.WriteNumber("SOFTWARE\\Morvelia", "SPRACHE", 7));
  EXPECT_EQ(registry.ReadText("SOFTWARE\\Morvelia", "Port"), "x");
  EXPECT_EQ(registry.ReadText("SOFTWARE\\Morvelia", "Sprache"), "7");
  EXPECT_EQ(registry.ReadText("SOFTWARE", "Sprache"), std::nullopt);
  EXPECT_EQ(registry.ReadText("SOFTWARE\\Morvelia\\Sub", "Sprache"), std::nullopt);
}

// The Deeper write uses other case and lands under the existing key, so three subkeys are listed,
// not four. Deleting a key takes its subkeys with it but not a sibling whose name only starts the
// same. Deleting SOFTWARE, the only top-level key, leaves the root empty.
TEST_P(RegistryContractTest, SubkeysAreListedInOrderAndDeletedWithWhatIsBelow) {
  Registry& registry = *registry_;
  ASSERT_TRUE(registry.WriteText(kUninstall + "\\OLMA 5.2 Rev 4102", "UninstallString", "a"));
  ASSERT_TRUE(registry.WriteText(kUninstall + "\\OLMA 4.1", "UninstallString", "b"));
  ASSERT_TRUE(registry.WriteText(kUninstall + "\\olma 5.2 rev 4102\\Deeper", "x", "c"));
  ASSERT_TRUE(registry.WriteText(kUninstall + "\\OLMA 5.2 Rev 4102 Extra", "x", "d"));

  EXPECT_EQ(registry.ListSubkeys("software\\microsoft\\windows\\currentversion\\uninstall"),
            Listed({"OLMA 5.2 Rev 4102", "OLMA 4.1", "OLMA 5.2 Rev 4102 Extra"}));
  EXPECT_EQ(registry.ListSubkeys(kUninstall + "\\OLMA 5.2 Rev 4102"),
            (std::vector<std::string>{"Deeper"}));
  EXPECT_TRUE(registry.ListSubkeys(kUninstall + "\\Missing").empty());

  EXPECT_TRUE(registry.DeleteKey(kUninstall + "\\olma 5.2 REV 4102"));
  EXPECT_FALSE(registry.DeleteKey(kUninstall + "\\OLMA 5.2 Rev 4102"));
  EXPECT_FALSE(registry.DeleteKey(""));
  EXPECT_EQ(registry.ListSubkeys(kUninstall), Listed({"OLMA 4.1", "OLMA 5.2 Rev 4102 Extra"}));
  EXPECT_EQ(registry.ReadText(kUninstall + "\\OLMA 5.2 Rev 4102\\Deeper", "x"), std::nullopt);
  EXPECT_EQ(registry.ReadText(kUninstall + "\\OLMA 5.2 Rev 4102 Extra", "x"), "d");

  EXPECT_TRUE(registry.DeleteKey("SOFTWARE"));
  EXPECT_TRUE(registry.ListSubkeys("").empty());
}

// The in-memory registry of the unit tests must answer as the real store does.
INSTANTIATE_TEST_SUITE_P(
    Backends, RegistryContractTest,
    ::testing::Values(RegistryBackend{
        "Memory", [](const std::string&) { return std::make_unique<MemoryRegistry>(); }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace olma::testing
