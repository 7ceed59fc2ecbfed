/*
 * Writes a message box that nobody saw, and its answer, as plain text lines to a stream. Also
 * picks the answer a box takes when nobody gives one.
 */
#include "platform/common/answered_box.h"

namespace olma {
namespace {

const char* AnswerName(MessageBoxAnswer answer) {
  switch (answer) {
    case MessageBoxAnswer::kOk:
      return "OK";
    case MessageBoxAnswer::kYes:
      return "Yes";
    case MessageBoxAnswer::kNo:
      return "No";
  }
  // Reached only for a value outside the three named answers.
  return "?";
}

}  // namespace

void WriteBox(std::ostream& out, const std::string& caption, const std::string& text) {
  out << "[message box] " << caption << "\n";
  std::size_t start = 0;
  // The text "a\n\nb" gives three lines, the middle one empty. A final line end adds no empty
  // line, and empty text writes only the caption.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out << "  " << text.substr(start, end - start) << "\n";
    start = end + 1;
  }
}

void WriteBoxAnswer(std::ostream& out, MessageBoxAnswer answer) {
  // Flushed so that the record is complete on the stream as soon as the box has its answer.
  out << "  -> " << AnswerName(answer) << "\n" << std::flush;
}

MessageBoxAnswer DefaultAnswer(MessageBoxButtons buttons) {
  return buttons == MessageBoxButtons::kOk ? MessageBoxAnswer::kOk : MessageBoxAnswer::kNo;
}

}  // namespace olma
