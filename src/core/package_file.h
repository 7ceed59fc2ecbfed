#pragma once

#include <string>

namespace olma {

struct Launcher;

// Data.dat: a fixed header naming the product, then the enciphered setup program.
void ValidateDescriptor(Launcher& launcher);
bool DescriptorIsValid(const Launcher& launcher);
// "Wrong install.dat ..." and the end of the launcher.
void ShowDescriptorVerdict(Launcher& launcher);

// Writes the setup program held in the source package to the target while the progress
// form shows how far it got: first under the target's name with ".part" added, renamed to the
// target only when whole and every chunk matched its tag. Whatever goes wrong leaves the
// target empty, so a damaged or half-written program is never started, not even after a run
// that was killed halfway; only a whole program is made executable.
void UnpackSetupProgram(Launcher& launcher, const std::string& target_path,
                        const std::string& source_path);

}  // namespace olma
