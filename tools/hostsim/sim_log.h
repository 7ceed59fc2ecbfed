#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace hostsim {

// One line per thing the simulated host does, with the seconds since it started, flushed
// at once so that a reader sees it while the host runs.
class SimLog {
 public:
  explicit SimLog(std::ostream& out) : out_(out), start_(std::chrono::steady_clock::now()) {}
  void Line(std::string_view text);

 private:
  std::ostream& out_;
  std::chrono::steady_clock::time_point start_;
};

// The first bytes in hexadecimal, "..." when there are more.
std::string HexBytes(std::string_view bytes, std::size_t most = 16);

}  // namespace hostsim
