/*
 * Doubles each @ so that FLTK draws it as text: "a@b" becomes "a@@b".
 */
#include "platform/fltk/widget_text.h"

namespace olma {

std::string LiteralLabel(const std::string& caption) {
  std::string label;
  label.reserve(caption.size());
  for (char c : caption) {
    if (c == '@') label += '@';
    label += c;
  }
  return label;
}

}  // namespace olma
