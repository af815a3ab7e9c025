/*
 * Maps language names to Windows language identifiers and back through one fixed table, searched
 * in its order. Names are compared without letter case. An unknown name gives English's
 * identifier, and an identifier the table lacks is resolved through the system's English name for
 * it.
 */
#include "bootstrap/language_names.h"

#include "script/text.h"

namespace qm {

namespace {

struct LanguageName {
  const char* name;
  const char* alias;  // an older spelling still accepted, or none
  int id;
};

// Identifiers are unique here, so a search by identifier finds at most one entry. 1033 must stay
// in the table, because LanguageNameOf dereferences the lookup of whatever LanguageIdOf returns,
// and that falls back to 1033.
const LanguageName kLanguages[] = {
    {"Arabic", nullptr, 1025}, {"Catalan", nullptr, 1027}, {"Chinese (Taiwan)", nullptr, 1028},
    {"Chinese (PRC)", nullptr, 2052}, {"Czech", nullptr, 1029}, {"Danish", nullptr, 1030},
    {"German", nullptr, 1031}, {"Greek", nullptr, 1032}, {"English", nullptr, 1033},
    {"Spanish", nullptr, 3082}, {"Estonian", nullptr, 1061}, {"Finnish", nullptr, 1035},
    {"French", nullptr, 1036}, {"Hebrew", nullptr, 1037}, {"Hungarian", nullptr, 1038},
    {"Italian", nullptr, 1040}, {"Japanese", nullptr, 1041}, {"Korean", nullptr, 1042},
    {"Lithuanian", nullptr, 1063}, {"Latvian", nullptr, 1062}, {"Dutch", nullptr, 1043},
    {"Norwegian", nullptr, 1044}, {"Polish", nullptr, 1045},
    {"Portuguese (Brazil)", "PORTUGESE (BRAZIL)", 1046},
    {"Portuguese (Portugal)", "PORTUGESE (PORTUGAL)", 2070}, {"Romanian", nullptr, 1048},
    {"Russian", nullptr, 1049}, {"Croatian", nullptr, 1050}, {"Slovak", nullptr, 1051},
    {"Swedish", nullptr, 1053}, {"Thai", nullptr, 1054}, {"Turkish", nullptr, 1055},
    {"Slovenian", nullptr, 1060}, {"Vietnamese", nullptr, 1066}, {"Basque", nullptr, 1069},
};

// Hexadecimal digits as the locale gives them; anything else reads as 0.
int HexIdentifier(std::string_view digits) {
  // More than eight digits cannot fit in 32 bits, so they also read as 0.
  if (digits.empty() || digits.size() > 8) return 0;
  unsigned value = 0;
  for (char c : digits) {
    // Each digit shifts the value by one hexadecimal place: "0407" gives 4*256+7 = 1031.
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return 0;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<int>(value);
}

}  // namespace

int LanguageIdOf(std::string_view name) {
  for (const LanguageName& language : kLanguages)
    if (EqualsNoCase(name, language.name) || (language.alias && EqualsNoCase(name, language.alias))) return language.id;
  return kEnglishLanguageId;
}

std::optional<std::string> TableLanguageName(int id) {
  for (const LanguageName& language : kLanguages)
    if (language.id == id) return std::string(language.name);
  return std::nullopt;
}

bool IsKnownLanguageName(std::string_view name) {
  for (const LanguageName& language : kLanguages)
    if (EqualsNoCase(name, language.name)) return true;
  return false;
}

std::vector<std::string> KnownLanguageNames() {
  std::vector<std::string> names;
  for (const LanguageName& language : kLanguages) names.emplace_back(language.name);
  return names;
}

std::string LanguageNameOf(int id, LocaleSource& locale) {
  if (auto name = TableLanguageName(id)) return *name;
  // An identifier outside the table goes by the system's English name. An empty or unknown name
  // makes LanguageIdOf return 1033, whose entry the table holds, so the dereference always finds a
  // value.
  return *TableLanguageName(LanguageIdOf(locale.EnglishLanguageName(id)));
}

std::string UserLanguageName(LocaleSource& locale, LocaleSource::Item item) {
  // Digits that fail to parse give identifier 0, which the table lacks, so the name comes from the
  // system's answer for 0 or falls back to English.
  return LanguageNameOf(HexIdentifier(locale.UserLanguageDigits(item)), locale);
}

}  // namespace qm
