/*
 * Reads everything left in the file, then splits it into lines at LF, removing a CR that ends a
 * line.
 */
#include "platform/common/text_lines.h"

namespace olma {

std::vector<std::string> ReadLines(FileReader& reader) {
  std::string content;
  char chunk[4096];
  // Reading stops at the first 0, so after a read error only the bytes read before it are split.
  for (std::size_t got; (got = reader.Read(chunk, sizeof chunk)) > 0;) content.append(chunk, got);

  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    // A last line with no line end is kept. A final line end adds no empty line, and an empty file
    // gives no lines.
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace olma
