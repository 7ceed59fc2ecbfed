/*
 * Answers a message box at once with the default for its buttons, writing the box and that answer
 * to the boxes stream.
 */
#include "platform/common/passive_toolkit.h"

#include "platform/common/answered_box.h"

namespace olma {

MessageBoxAnswer PassiveToolkit::MessageBox(const std::string& text, const std::string& caption,
                                            MessageBoxButtons buttons) {
  const MessageBoxAnswer answer = DefaultAnswer(buttons);
  WriteBox(boxes_, caption, text);
  WriteBoxAnswer(boxes_, answer);
  return answer;
}

}  // namespace olma
