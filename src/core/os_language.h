#pragma once

#include <cstdint>
#include <string>

namespace olma {

// The language code for the operating system's language identifier: "GE" for the German
// ones (Germany, Switzerland, Austria, Luxembourg, Liechtenstein), "EN" for every other.
std::string LanguageCodeForOs(std::int64_t identifier);

}  // namespace olma
