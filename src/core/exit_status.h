#pragma once

namespace olma {

// How a run of the launcher ended, as its exit status.
enum ExitStatus : int {
  kExitHandoffDone = 0,
  kExitDescriptorVerdict = 2,
  kExitOsVerdict = 3,
  kExitHostVerdict = 4,
  kExitClosedWithoutStart = 5,
  kExitSetupNotStarted = 6,
  kExitDiskSpace = 7,
  kExitAnotherCopy = 8,
  kExitWrongCommandLine = 64,
};

}  // namespace olma
