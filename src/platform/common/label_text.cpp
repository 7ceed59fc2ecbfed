/*
 * Replaces each backslash-n pair in a caption with the given line break. With "\n" as the break,
 * "a\nb" becomes two lines; a lone trailing backslash is kept as it is.
 */
#include "platform/common/label_text.h"

namespace olma {

std::string LabelLines(std::string_view caption, std::string_view line_break) {
  std::string shown;
  shown.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '\\' && i + 1 < caption.size() && caption[i + 1] == 'n') {
      shown += line_break;
      ++i;
    } else {
      shown += caption[i];
    }
  }
  return shown;
}

}  // namespace olma
