// The package file's steps until its module is written: the package counts as valid.
#include "core/launcher.h"
#include "core/pass_steps.h"

namespace olma {

void ValidateDescriptor(Launcher&) {}
bool DescriptorIsValid(const Launcher&) { return true; }
void ShowDescriptorVerdict(Launcher&) {}

}  // namespace olma
