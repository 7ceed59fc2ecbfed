/*
 * Formats log time stamps and a run's heading line, and appends lines to the --log file.
 * LogFile::Write stamps each line with the current local time and flushes it at once.
 */
#include "app/log_file.h"

#include <cstdio>
#include <cstdlib>

#include "handoff/command_line_parts.h"
#include "ui/texts.h"

namespace olma {

std::string IsoLocalTime(const LocalTime& time) {
  // The sign is printed apart from the hours and minutes, so -90 minutes gives "-01:30".
  const int offset = std::abs(time.utc_offset_minutes);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", time.year,
                time.month, time.day, time.hour, time.minute, time.second, time.millisecond,
                time.utc_offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

std::string LogHeading(const std::vector<std::string>& command_line, const std::string& computer) {
  std::string words;
  for (const std::string& word : command_line) {
    if (!words.empty()) words += ' ';
    // Each word is quoted as WindowsQuotedArgument does, so an argument with spaces stays one word
    // in the heading.
    words += WindowsQuotedArgument(word);
  }
  return "olma-setup revision " + std::string(kRevisionText) + ", command line: " + words +
         ", computer: " + (computer.empty() ? "(unnamed)" : computer);
}

bool LogFile::Open(const std::filesystem::path& path) {
  // Append mode keeps the lines of earlier runs.
  out_.open(path, std::ios::app);
  return out_.is_open();
}

void LogFile::Write(const std::string& line) {
  out_ << IsoLocalTime(NowLocalTime()) << ' ' << line << '\n' << std::flush;
}

}  // namespace olma
