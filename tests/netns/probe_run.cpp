/*
 * Turns the key=value output of a probe run into a ProbeRun and answers questions about its trace.
 * Lines "trace" and "elapsed_us" accumulate in order, and any other key keeps its last value.
 */
#include "netns/probe_run.h"

#include <sstream>

namespace olma::testing {

bool ProbeRun::Traced(const std::string& line) const {
  // An exact match of a whole line, by way of TraceIndex.
  return TraceIndex(line) >= 0;
}

bool ProbeRun::TraceMentions(const std::string& text) const {
  for (const std::string& line : trace) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

int ProbeRun::TraceIndex(const std::string& line) const {
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i] == line) return static_cast<int>(i);
  }
  return -1;
}

ProbeRun ParseProbeOutput(int exit_status, const std::string& out, const std::string& err) {
  ProbeRun run;
  run.exit_status = exit_status;
  run.err = err;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t equals = line.find('=');
    // Lines without '=' are skipped. The split is at the first '=', so "a=b=c" gives key a and
    // value b=c.
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "trace") {
      run.trace.push_back(value);
    } else if (key == "elapsed_us") {
      // stoll throws on a value that is not a number, such as "elapsed_us=x".
      run.elapsed_us.push_back(std::stoll(value));
    } else {
      // A repeated key overwrites the earlier value.
      run.values[key] = value;
    }
  }
  return run;
}

}  // namespace olma::testing
