/*
 * Maps a POSIX locale name to a Windows language identifier, and picks which environment value
 * decides the message locale. LanguageIdForLocale cuts off the codeset and modifier, splits the
 * language from the territory and scans a fixed table once, ignoring case. While scanning it
 * remembers the first row of the matching language as its fallback. Table order therefore matters:
 * each language's main identifier must come before its other rows.
 */
#include "platform/posix/locale_language.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace olma {
namespace {

// One table row: the language and territory as written in a locale name, and the identifier
// returned for that pair.
struct LocaleId {
  std::string_view language;
  std::string_view territory;
  std::uint32_t id;
};

// Returned when no row has the locale's language, which covers "C", "POSIX" and an empty locale.
constexpr std::uint32_t kEnglishUnitedStates = 1033;

// The first entry of a language is its main identifier.
constexpr std::array kLocaleIds = {
    LocaleId{"en", "US", 1033}, LocaleId{"en", "GB", 2057},  LocaleId{"en", "AU", 3081},
    LocaleId{"en", "CA", 4105}, LocaleId{"en", "NZ", 5129},  LocaleId{"en", "IE", 6153},
    LocaleId{"en", "ZA", 7177}, LocaleId{"en", "IN", 16393}, LocaleId{"de", "DE", 1031},
    LocaleId{"de", "CH", 2055}, LocaleId{"de", "AT", 3079},  LocaleId{"de", "LU", 4103},
    LocaleId{"de", "LI", 5127}, LocaleId{"fr", "FR", 1036},  LocaleId{"fr", "BE", 2060},
    LocaleId{"fr", "CA", 3084}, LocaleId{"fr", "CH", 4108},  LocaleId{"fr", "LU", 5132},
    LocaleId{"it", "IT", 1040}, LocaleId{"it", "CH", 2064},  LocaleId{"es", "ES", 3082},
    LocaleId{"es", "MX", 2058}, LocaleId{"es", "AR", 11274}, LocaleId{"nl", "NL", 1043},
    LocaleId{"nl", "BE", 2067}, LocaleId{"pt", "BR", 1046},  LocaleId{"pt", "PT", 2070},
    LocaleId{"sv", "SE", 1053}, LocaleId{"sv", "FI", 2077},  LocaleId{"da", "DK", 1030},
    LocaleId{"nb", "NO", 1044}, LocaleId{"no", "NO", 1044},  LocaleId{"nn", "NO", 2068},
    LocaleId{"fi", "FI", 1035}, LocaleId{"is", "IS", 1039},  LocaleId{"pl", "PL", 1045},
    LocaleId{"cs", "CZ", 1029}, LocaleId{"sk", "SK", 1051},  LocaleId{"hu", "HU", 1038},
    LocaleId{"sl", "SI", 1060}, LocaleId{"hr", "HR", 1050},  LocaleId{"ro", "RO", 1048},
    LocaleId{"bg", "BG", 1026}, LocaleId{"ru", "RU", 1049},  LocaleId{"uk", "UA", 1058},
    LocaleId{"et", "EE", 1061}, LocaleId{"lv", "LV", 1062},  LocaleId{"lt", "LT", 1063},
    LocaleId{"el", "GR", 1032}, LocaleId{"tr", "TR", 1055},  LocaleId{"he", "IL", 1037},
    LocaleId{"ar", "SA", 1025}, LocaleId{"ja", "JP", 1041},  LocaleId{"ko", "KR", 1042},
    LocaleId{"zh", "CN", 2052}, LocaleId{"zh", "TW", 1028},
};

// std::equal with both ranges fails on unequal lengths. The cast keeps bytes above 127 from
// reaching tolower as negative values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::uint32_t LanguageIdForLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  locale = locale.substr(0, locale.find_first_of(".@"));
  // Without an underscore the language is the whole rest and the territory stays empty, which
  // matches no row, since every row has a territory.
  const auto underscore = locale.find('_');
  const std::string_view language = locale.substr(0, underscore);
  const std::string_view territory =
      underscore == std::string_view::npos ? std::string_view() : locale.substr(underscore + 1);
  // Example: "de_BE" matches no de row exactly, so main_id keeps the first de row and 1031 comes
  // back; "nb_NO" returns 1044 from its own row.
  const LocaleId* main_id = nullptr;
  for (const LocaleId& entry : kLocaleIds) {
    if (!EqualsIgnoringCase(entry.language, language)) continue;
    if (EqualsIgnoringCase(entry.territory, territory)) return entry.id;
    if (!main_id) main_id = &entry;
  }
  return main_id ? main_id->id : kEnglishUnitedStates;
}

// Returns a copy of the first value that is not null and not empty. When none is, it returns an
// empty string, which LanguageIdForLocale maps to 1033.
std::string MessagesLocale(const char* lc_all, const char* lc_messages, const char* lang) {
  for (const char* value : {lc_all, lc_messages, lang}) {
    if (value && *value) return value;
  }
  return {};
}

}  // namespace olma
