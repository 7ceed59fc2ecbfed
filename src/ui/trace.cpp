/*
 * Builds trace lines from pieces and hands each finished line, in order, to the trace window, then
 * the optional log, then the kept list.
 */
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
  Finish(std::move(line));
}

void Trace::Aside(std::string_view text) {
  Finish(std::string(text));
}

void Trace::Finish(std::string line) {
  toolkit_.AppendTraceLine(line);
  if (log_) log_(line);
  lines_.push_back(std::move(line));
}

}  // namespace olma
