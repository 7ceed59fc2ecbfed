#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "fakes/memory_registry.h"
#include "fakes/temp_folder.h"
#include "platform/posix/registry_store.h"

namespace olma {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// The in-memory registry of the unit tests must answer as the real store does.
struct Backend {
  std::string name;
  std::function<std::unique_ptr<Registry>(const std::string& folder)> make;
};

void PrintTo(const Backend& backend, std::ostream* out) {
  *out << backend.name;
}

class RegistryContractTest : public ::testing::TestWithParam<Backend> {
 protected:
  TempFolder folder_;
  std::unique_ptr<Registry> registry_ = GetParam().make(folder_.path());
};

const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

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

TEST_P(RegistryContractTest, SubkeysAreListedInOrderAndDeletedWithWhatIsBelow) {
  Registry& registry = *registry_;
  ASSERT_TRUE(registry.WriteText(kUninstall + "\\OLMA 5.2 Rev 4102", "UninstallString", "a"));
  ASSERT_TRUE(registry.WriteText(kUninstall + "\\OLMA 4.1", "UninstallString", "b"));
  ASSERT_TRUE(registry.WriteText(kUninstall + "\\olma 5.2 rev 4102\\Deeper", "x", "c"));
  ASSERT_TRUE(registry.WriteText(kUninstall + "\\OLMA 5.2 Rev 4102 Extra", "x", "d"));

  EXPECT_EQ(registry.ListSubkeys("software\\microsoft\\windows\\currentversion\\uninstall"),
            (std::vector<std::string>{"OLMA 5.2 Rev 4102", "OLMA 4.1", "OLMA 5.2 Rev 4102 Extra"}));
  EXPECT_EQ(registry.ListSubkeys(kUninstall + "\\OLMA 5.2 Rev 4102"),
            (std::vector<std::string>{"Deeper"}));
  EXPECT_TRUE(registry.ListSubkeys(kUninstall + "\\Missing").empty());

  EXPECT_TRUE(registry.DeleteKey(kUninstall + "\\olma 5.2 REV 4102"));
  EXPECT_FALSE(registry.DeleteKey(kUninstall + "\\OLMA 5.2 Rev 4102"));
  EXPECT_FALSE(registry.DeleteKey(""));
  EXPECT_EQ(registry.ListSubkeys(kUninstall),
            (std::vector<std::string>{"OLMA 4.1", "OLMA 5.2 Rev 4102 Extra"}));
  EXPECT_EQ(registry.ReadText(kUninstall + "\\OLMA 5.2 Rev 4102\\Deeper", "x"), std::nullopt);
  EXPECT_EQ(registry.ReadText(kUninstall + "\\OLMA 5.2 Rev 4102 Extra", "x"), "d");

  EXPECT_TRUE(registry.DeleteKey("SOFTWARE"));
  EXPECT_TRUE(registry.ListSubkeys("").empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, RegistryContractTest,
                         ::testing::Values(Backend{"Memory",
                                                   [](const std::string&) {
                                                     return std::make_unique<MemoryRegistry>();
                                                   }},
                                           Backend{"Store",
                                                   [](const std::string& folder) {
                                                     return std::make_unique<RegistryStore>(
                                                         folder + "/HKLM.reg", nullptr);
                                                   }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace olma
