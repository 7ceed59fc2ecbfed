/*
 * Maps a language identifier to "GE" when it is one of the five listed German ones, and to "EN"
 * otherwise.
 */
#include "core/os_language.h"

#include <algorithm>
#include <array>

namespace olma {

std::string LanguageCodeForOs(std::int64_t identifier) {
  constexpr std::array<std::int64_t, 5> kGerman = {1031, 2055, 3079, 4103, 5127};
  const bool german = std::find(kGerman.begin(), kGerman.end(), identifier) != kGerman.end();
  return german ? "GE" : "EN";
}

}  // namespace olma
