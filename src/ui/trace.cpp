#include "ui/trace.h"

#include "platform/toolkit.h"

namespace olma {

void Trace::Part(std::string_view text) {
  open_line_ += text;
}

void Trace::Line(std::string_view text) {
  open_line_ += text;
  std::string line = std::move(open_line_);
  open_line_.clear();
  toolkit_.AppendTraceLine(line);
  if (log_) log_(line);
  lines_.push_back(std::move(line));
}

}  // namespace olma
