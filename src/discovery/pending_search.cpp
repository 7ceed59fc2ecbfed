// The host search until it is written: nothing is found.
#include "discovery/search_host.h"

namespace olma {

void SearchHost(Launcher&) {}

}  // namespace olma
