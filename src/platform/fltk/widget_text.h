#pragma once

#include <string>

namespace olma {

// A caption as FLTK shows it literally: "@" would otherwise start a symbol.
std::string LiteralLabel(const std::string& caption);

}  // namespace olma
