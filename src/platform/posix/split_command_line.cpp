/*
 * Splits a Windows-style command line into words with two scanners that share a cursor.
 * ProgramWord reads the first word, where quotes only toggle grouping. ArgumentWord reads the
 * others and applies the backslash and doubled-quote rules. SplitCommandLine skips blanks between
 * calls, so each scanner starts on a non-blank and stops at the first unquoted blank or the end.
 */
#include "platform/posix/split_command_line.h"

#include <cstddef>

namespace olma {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string ProgramWord(std::string_view line, std::size_t& at) {
  std::string word;
  bool in_quotes = false;
  for (; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') {
      in_quotes = !in_quotes;
    } else if (!in_quotes && IsBlank(c)) {
      break;
    } else {
      word += c;
    }
  }
  return word;
}

std::string ArgumentWord(std::string_view line, std::size_t& at) {
  std::string word;
  bool in_quotes = false;
  while (at < line.size()) {
    const char c = line[at];
    if (c == '\\') {
      std::size_t count = 0;
      for (; at < line.size() && line[at] == '\\'; ++at) ++count;
      if (at < line.size() && line[at] == '"') {
        // Example: three backslashes then a quote give one backslash and a literal quote; two give
        // one backslash, and the quote then toggles quoting.
        word.append(count / 2, '\\');
        if (count % 2 == 1) {
          word += '"';
          ++at;
        }
        // With an even count the quote is read as a quote on the next turn.
      } else {
        word.append(count, '\\');
      }
    } else if (c == '"') {
      // Only inside quotes does a doubled quote give a literal quote; outside, the first quote
      // opens quoting.
      if (in_quotes && at + 1 < line.size() && line[at + 1] == '"') {
        word += '"';
        at += 2;
      } else {
        in_quotes = !in_quotes;
        ++at;
      }
    } else if (!in_quotes && IsBlank(c)) {
      break;
    } else {
      word += c;
      ++at;
    }
  }
  return word;
}

void SkipBlanks(std::string_view line, std::size_t& at) {
  while (at < line.size() && IsBlank(line[at])) ++at;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  SkipBlanks(line, at);
  // A line of blanks only gives no words, not an empty program word.
  if (at == line.size()) return words;
  words.push_back(ProgramWord(line, at));
  for (SkipBlanks(line, at); at < line.size(); SkipBlanks(line, at)) {
    words.push_back(ArgumentWord(line, at));
  }
  return words;
}

}  // namespace olma
