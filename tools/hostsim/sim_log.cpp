/*
 * Writes time-stamped log lines and renders bytes as hexadecimal for those lines.
 */
#include "sim_log.h"

#include <cstdio>

namespace hostsim {

void SimLog::Line(std::string_view text) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char stamp[32];
  // The stamp is fixed-width, so 1.5 seconds in prints "[    1.500] ".
  std::snprintf(stamp, sizeof stamp, "[%9.3f] ", seconds);
  out_ << stamp << text << '\n' << std::flush;
}

std::string HexBytes(std::string_view bytes, std::size_t most) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
    if (!text.empty()) text += ' ';
    text += digits;
  }
  // With most of 0 and any input, the text is " ..." with a leading space.
  if (bytes.size() > most) text += " ...";
  return text;
}

}  // namespace hostsim
