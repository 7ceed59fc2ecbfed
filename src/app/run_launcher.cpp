#include "app/run_launcher.h"

namespace olma {

int RunLauncher(int, char**) {
  return 64;
}

}  // namespace olma
