/*
 * Draws a one-line bar on standard error that is redrawn in place only when the whole percent
 * changes; Finish closes the line once and turns the bar off, and the destructor calls it.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace olma::pack {
namespace {

constexpr std::int64_t kSmallestShown = 16 * 1024 * 1024;
constexpr int kWidth = 40;

}  // namespace

ProgressBar::ProgressBar(std::string label, std::int64_t total)
    : label_(std::move(label)),
      total_(total),
      active_(total >= kSmallestShown && isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
  Finish();
}

void ProgressBar::Update(std::int64_t done) {
  if (!active_) return;
  // An active bar has total_ of at least 16 MiB, so this never divides by zero; 8 MiB done of 16
  // MiB gives 50 percent, which fills 20 of the 40 marks.
  const int percent = static_cast<int>(done * 100 / total_);
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  const int filled = percent * kWidth / 100;
  std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", label_.c_str(), filled,
               "########################################", kWidth - filled, "", percent);
  std::fflush(stderr);
}

void ProgressBar::Finish() {
  if (!active_) return;
  if (shown_percent_ >= 0) std::fputc('\n', stderr);
  active_ = false;
}

}  // namespace olma::pack
