#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace olma::testing {

// What olma-search-probe printed: its key=value lines and the launcher's trace.
struct ProbeRun {
  int exit_status = -1;
  std::map<std::string, std::string> values;
  std::vector<std::int64_t> elapsed_us;  // one per search
  std::vector<std::string> trace;
  std::string err;

  std::string operator[](const std::string& key) const {
    const auto found = values.find(key);
    return found == values.end() ? "<none>" : found->second;
  }
  bool Traced(const std::string& line) const;
  // Whether a trace line contains the text.
  bool TraceMentions(const std::string& text) const;
  // The position of the first trace line that equals line; -1 when none does.
  int TraceIndex(const std::string& line) const;
};

ProbeRun ParseProbeOutput(int exit_status, const std::string& out, const std::string& err);

}  // namespace olma::testing
