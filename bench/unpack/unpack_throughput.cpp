// Unpacks a package the way the start button does and reports time and peak memory.
// Usage: olma-unpack-bench PACKAGE TARGET
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "core/launcher.h"
#include "core/package_file.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/headless/headless_window_list.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/posix_sockets.h"
#include "platform/posix/posix_system_query.h"
#include "platform/posix/registry_store.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PACKAGE TARGET\n", argv[0]);
    // A wrong argument count exits with 64 before anything is set up.
    return 64;
  }
  // Made absolute so that parent_path names a real folder; for a bare name such as pkg.dat it
  // would otherwise be empty.
  const std::filesystem::path package = std::filesystem::absolute(argv[1]);
  olma::PosixClock clock;
  olma::PosixFiles files;
  olma::PosixShell shell("");
  olma::PosixProcesses processes;
  std::ostringstream quiet;
  // The toolkit's two output streams both go into a string that is never read, keeping its
  // messages off the terminal.
  olma::HeadlessToolkit toolkit({}, clock, quiet, quiet);
  // The registry file sits beside the package, and the callback drops every message it is given.
  olma::RegistryStore registry((package.parent_path() / "bench-HKLM.reg").string(),
                               [](const std::string&) {});
  olma::PosixSockets sockets;
  olma::PosixSystemQuery system_query("");
  olma::HeadlessWindowList window_list(toolkit);
  olma::Launcher launcher(olma::Platform{registry, files, clock, shell, toolkit, sockets, processes,
                                         system_query, window_list});
  // akt_path needs its trailing slash, and the descriptor name is the package's own file name.
  // ValidateDescriptor must run before DescriptorIsValid is asked.
  launcher.settings.akt_path = package.parent_path().string() + "/";
  launcher.settings.descriptor_file_name = package.filename().string();
  olma::ValidateDescriptor(launcher);
  if (!olma::DescriptorIsValid(launcher)) {
    std::fprintf(stderr, "%s is no valid package\n", argv[1]);
    return 1;
  }

  // Only the unpack itself is timed; setup and validation above are not.
  const auto start = std::chrono::steady_clock::now();
  olma::UnpackSetupProgram(launcher, argv[2], package.string());
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  // An empty target file is taken as a failed unpack.
  if (std::filesystem::file_size(argv[2]) == 0) {
    std::fprintf(stderr, "unpacking failed\n");
    return 1;
  }
  rusage usage{};
  // ru_maxrss is the peak for the whole process, so it also covers the setup done before timing.
  getrusage(RUSAGE_SELF, &usage);
  // The bytes figure is the package length as the launcher recorded it, not the size of the
  // target.
  std::printf("seconds %.3f\nbytes %lld\npeak_rss_kib %ld\n", seconds.count(),
              static_cast<long long>(launcher.package.file_length), usage.ru_maxrss);
  return 0;
}
