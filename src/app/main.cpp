/*
 * The process exit status is whatever RunLauncher returns.
 */
#include "app/run_launcher.h"

int main(int argc, char** argv) {
  return olma::RunLauncher(argc, argv);
}
