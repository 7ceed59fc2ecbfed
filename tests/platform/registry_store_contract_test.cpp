/*
 * Runs the shared registry contract suite against RegistryStore, which keeps its data in an
 * HKLM.reg file in each test's temporary folder and is given no report callback.
 */
#include "platform/posix/registry_store.h"
#include "platform/registry_contract.h"

namespace olma::testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Backends, RegistryContractTest,
                         ::testing::Values(RegistryBackend{"Store",
                                                           [](const std::string& folder) {
                                                             return std::make_unique<RegistryStore>(
                                                                 folder + "/HKLM.reg", nullptr);
                                                           }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace olma::testing
