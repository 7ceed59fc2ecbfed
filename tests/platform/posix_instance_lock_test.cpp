/*
 * Checks that a lock held on a machine folder makes further locks on that folder report another
 * holder, leaves other folders free, frees the folder once the holder is destroyed, and that a
 * folder where no lock can be placed blocks nobody.
 */
#include "platform/posix/posix_instance_lock.h"

#include <gtest/gtest.h>

#include <memory>

#include "fakes/temp_folder.h"

namespace olma {
namespace {

using testing::TempFolder;

TEST(PosixInstanceLock, OneHolderPerMachineFolderUntilItGoes) {
  TempFolder machine;
  TempFolder other_machine;
  auto first = std::make_unique<PosixInstanceLock>(machine.path());
  EXPECT_FALSE(first->TakenByAnother());
  EXPECT_TRUE(PosixInstanceLock(machine.path()).TakenByAnother());
  // Launchers with machine folders of their own never meet.
  EXPECT_FALSE(PosixInstanceLock(other_machine.path()).TakenByAnother());
  // Destroying the first holder is what frees the folder for the next lock.
  first.reset();
  EXPECT_FALSE(PosixInstanceLock(machine.path()).TakenByAnother());
}

TEST(PosixInstanceLock, AFolderWithoutRoomForTheLockStopsNoOne) {
  TempFolder machine;
  EXPECT_FALSE(PosixInstanceLock(machine / "missing").TakenByAnother());
}

}  // namespace
}  // namespace olma
