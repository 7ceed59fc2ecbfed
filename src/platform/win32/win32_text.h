#pragma once

#include <string>
#include <string_view>

namespace olma {

// The launcher's texts are UTF-8; the system's wide calls take UTF-16. Invalid sequences
// become replacement characters instead of being dropped silently.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace olma
