#pragma once

#include <cstdint>
#include <string>

namespace olma::pack {

// A bar on standard error, drawn only when that is a terminal and the work is large enough to
// wait for; otherwise it stays silent.
class ProgressBar {
 public:
  ProgressBar(std::string label, std::int64_t total);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(std::int64_t done);
  // Ends the bar's line, so that a message can follow on a line of its own.
  void Finish();

 private:
  std::string label_;
  std::int64_t total_;
  bool active_;
  int shown_percent_ = -1;
};

}  // namespace olma::pack
