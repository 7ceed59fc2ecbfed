#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace olma {

class Toolkit;

// Between the parts of one trace line.
inline constexpr std::string_view kTraceSeparator = " | ";

// The diagnostic trace: one-line texts built from pieces. A line may be left open; the
// next text continues it. Finished lines go to the trace window and to the log.
class Trace {
 public:
  explicit Trace(Toolkit& toolkit) : toolkit_(toolkit) {}

  // Adds text to the open line and finishes it.
  void Line(std::string_view text);
  // Adds text to the open line and leaves it open.
  void Part(std::string_view text);
  // A line of its own, finished at once; a line left open stays open.
  void Aside(std::string_view text);

  // Receives every finished line, e.g. to append it to a log file.
  void SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& open_line() const { return open_line_; }

 private:
  void Finish(std::string line);

  Toolkit& toolkit_;
  std::function<void(const std::string&)> log_;
  std::string open_line_;
  std::vector<std::string> lines_;
};

}  // namespace olma
