/*
 * Runs ReadLines over a reader that hands out its text in small steps. This shows that lines split
 * the same way whether a CRLF pair, or a long line, arrives in one read or across several.
 */
#include "platform/common/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace olma {
namespace {

// Hands out its text a few bytes at a time, as a slow medium may.
class TrickleReader : public FileReader {
 public:
  TrickleReader(std::string text, std::size_t step) : text_(std::move(text)), step_(step) {}
  std::int64_t Length() override { return static_cast<std::int64_t>(text_.size()); }
  // Returns the smallest of what was asked, the step and what is left, so it returns 0 once at_
  // reaches the end.
  std::size_t Read(void* buffer, std::size_t size) override {
    const std::size_t got = std::min({size, step_, text_.size() - at_});
    std::memcpy(buffer, text_.data() + at_, got);
    at_ += got;
    return got;
  }

 private:
  std::string text_;
  std::size_t step_;
  std::size_t at_ = 0;
};

struct LinesCase {
  const char* what;
  std::string text;
  std::vector<std::string> lines;
};

TEST(ReadLines, SplitsAtLineEndsOfEitherKind) {
  const LinesCase cases[] = {
      {"empty file", "", {}},
      {"LF ends", "a\nb\n", {"a", "b"}},
      {"CRLF ends", "a\r\nb\r\n", {"a", "b"}},
      {"last line without an end", "a\r\nb", {"a", "b"}},
      {"blank lines are kept", "\n\r\nx\n", {"", "", "x"}},
      {"a CR inside a line stays", "a\rb\n", {"a\rb"}},
  };
  for (const auto& c : cases) {
    // With one byte per read, each CR arrives apart from its LF; with 4096 bytes, each text
    // arrives in a single read.
    for (std::size_t step : {std::size_t{1}, std::size_t{4096}}) {
      TrickleReader reader(c.text, step);
      EXPECT_EQ(ReadLines(reader), c.lines) << c.what << ", " << step << " bytes per read";
    }
  }
}

TEST(ReadLines, ReadsPastTheFirstChunk) {
  const std::string long_line(10000, 'x');
  // The text is 10005 bytes, so the reads are 3000, 3000, 3000 and 1005, and the CRLF falls inside
  // the last read.
  TrickleReader reader(long_line + "\r\nend", 3000);
  EXPECT_EQ(ReadLines(reader), (std::vector<std::string>{long_line, "end"}));
}

}  // namespace
}  // namespace olma
