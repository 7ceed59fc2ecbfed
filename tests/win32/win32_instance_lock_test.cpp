/*
 * Checks that a Win32InstanceLock made while another lives reports it taken, and that destroying
 * the first frees it again.
 */
#include "platform/win32/win32_instance_lock.h"

#include <gtest/gtest.h>

#include <memory>

namespace olma {
namespace {

TEST(Win32InstanceLock, OneHolderInTheSessionUntilItGoes) {
  auto first = std::make_unique<Win32InstanceLock>();
  EXPECT_FALSE(first->TakenByAnother());
  EXPECT_TRUE(Win32InstanceLock().TakenByAnother());
  first.reset();
  EXPECT_FALSE(Win32InstanceLock().TakenByAnother());
}

}  // namespace
}  // namespace olma
