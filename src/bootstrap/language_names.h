// Windows language identifiers and the language names a setup uses for them: the
// names of the translation files, of the blocks of a language table and of the
// items of the language dialog. The table holds one display name per language
// (and, for two of them, an older spelling that is still accepted).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

inline constexpr int kEnglishLanguageId = 1033;

// The identifier of a name (display name or extra spelling, letter case ignored);
// 1033 for a name the table does not hold.
int LanguageIdOf(std::string_view name);
// The display name of an identifier the table holds.
std::optional<std::string> TableLanguageName(int id);
// Whether name is a display name of the table, letter case ignored.
bool IsKnownLanguageName(std::string_view name);
// Every display name of the table.
std::vector<std::string> KnownLanguageNames();

// What the engine asks the system about languages (the user's locale).
class LocaleSource {
 public:
  enum class Item {
    Language,         // the user's language (LOCALE_ILANGUAGE): chooses the block of a language table
    DefaultLanguage,  // the user's default language (LOCALE_IDEFAULTLANGUAGE): preselects in the dialog
  };
  virtual ~LocaleSource() = default;
  // The item as the system gives it: hexadecimal digits such as "0407"; empty when
  // the system gives nothing.
  virtual std::string UserLanguageDigits(Item item) = 0;
  // The English name of an identifier's language ("German" for 3079); empty when
  // the system does not know it.
  virtual std::string EnglishLanguageName(int id) = 0;
};

// The display name of an identifier: the table's, or else the one of the language
// the system names in English (3079, German (Austria), gives "German"); "English"
// when that name is not in the table either.
std::string LanguageNameOf(int id, LocaleSource& locale);
// The display name of the user's language of the given kind; digits that are not
// a hexadecimal number count as identifier 0.
std::string UserLanguageName(LocaleSource& locale, LocaleSource::Item item);

}  // namespace qm
