// The start button until the hand-off is written: nothing happens.
#include "handoff/handoff.h"

namespace olma {

void cmd1_Click(Launcher&) {}

}  // namespace olma
