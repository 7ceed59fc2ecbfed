#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/log_facts.h"

namespace olma {

// ISO 8601 with milliseconds and the offset from UTC: 2026-12-13T04:16:50.123+01:00.
std::string IsoLocalTime(const LocalTime& time);

// The first line of a run in the log: the launcher's revision, its command line (each
// argument quoted as Windows reads it back) and the computer's name.
std::string LogHeading(const std::vector<std::string>& command_line, const std::string& computer);

// The --log file: appended to, every line stamped with the local time and flushed at once,
// so that a run that ends abruptly leaves all it wrote.
class LogFile {
 public:
  bool Open(const std::filesystem::path& path);
  bool is_open() const { return out_.is_open(); }
  void Write(const std::string& line);

 private:
  std::ofstream out_;
};

}  // namespace olma
