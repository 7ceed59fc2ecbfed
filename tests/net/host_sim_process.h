#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/temp_folder.h"

namespace olma::testing {

// ipc-host-sim on a free loopback port for one test; it is ended with the test (SIGTERM)
// and ends by itself in any case after a minute. It must then end with status 0: anything
// else, a sanitizer's report above all, fails the test with its log.
class HostSimProcess {
 public:
  explicit HostSimProcess(const std::vector<std::string>& options = {});
  ~HostSimProcess();
  HostSimProcess(const HostSimProcess&) = delete;
  HostSimProcess& operator=(const HostSimProcess&) = delete;

  // 0 when the host did not come up.
  std::uint16_t port() const { return port_; }
  std::string Log() const;
  // How many log lines contain the text.
  int CountLines(std::string_view text) const;

 private:
  TempFolder folder_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace olma::testing
