#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace olma {

// The language identifier Windows gives the locale ("de_CH.UTF-8" 2055, "fr_FR@euro"
// 1036): language and territory, else the language's main identifier ("de_BE" 1031),
// else 1033 (English, United States), also for "C" and "POSIX".
std::uint32_t LanguageIdForLocale(std::string_view locale);

// The locale that decides the language of messages: the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty (nullptr stands for unset).
std::string MessagesLocale(const char* lc_all, const char* lc_messages, const char* lang);

}  // namespace olma
