#include "bootstrap/language_selection.h"

#include "script/text.h"

namespace qm {

namespace {

constexpr const char* kTranslationPrefix = "translations.";

// The languages of the translation files, in listing order: every
// "translations.*" but the map and the original texts, and no language table of
// the engine's texts.
std::vector<std::string> ListLanguages(Translations& translations, const std::string& folder) {
  std::vector<std::string> languages;
  for (const std::string& file : translations.Files().List(folder, kTranslationPrefix)) {
    if (EqualsNoCase(file, "translations.Map") || EqualsNoCase(file, "translations.Original")) continue;
    // Only the name is looked at: the folder above may well be called "Shared".
    if (FindNoCase(file, "shared") != std::string::npos) continue;
    size_t dot = file.rfind('.');
    std::string language = file.substr(dot + 1);
    if (!language.empty()) languages.push_back(std::move(language));
  }
  return languages;
}

// The item to preselect: the user's own language, else the default language, else
// the first.
size_t InitialItem(const std::vector<std::string>& languages, const std::string& defaultLanguage,
                   const std::string& userLanguage) {
  std::optional<size_t> remembered;
  for (size_t i = 0; i < languages.size(); ++i) {
    if (!remembered && EqualsNoCase(languages[i], defaultLanguage)) remembered = i;
    if (EqualsNoCase(languages[i], userLanguage)) return i;
  }
  return remembered.value_or(0);
}

}  // namespace

LanguageSelection SelectLanguage(const LanguageSelectionInputs& in, Translations& translations, LanguageDialog& dialog,
                                 LocaleSource& locale) {
  LanguageSelection out;
  translations.SetAvailable({});
  TranslationFiles& files = translations.Files();
  if (!files.Exists(in.supportFolder + in.projectName + ".mtx")) return out;

  std::vector<std::string> languages = ListLanguages(translations, in.supportFolder);
  translations.SetAvailable(languages);
  if (languages.empty()) return out;
  if (translations.AvailableName(in.defaultLanguage)) out.language = in.defaultLanguage;

  bool patching = files.Exists(in.supportFolder + in.baseName + ".msp");
  if (in.dialogAllowed && !in.maintenance && !patching) {
    size_t initial = InitialItem(languages, in.defaultLanguage,
                                 UserLanguageName(locale, LocaleSource::Item::DefaultLanguage));
    if (in.silent) {
      out.language = languages[initial];
    } else {
      std::optional<size_t> chosen = dialog.Choose(languages, initial);
      if (!chosen || *chosen >= languages.size()) {
        out.cancelled = true;
        return out;
      }
      out.language = languages[*chosen];
    }
  }
  if ((in.maintenance || patching) && files.Exists(in.cachedLanguageFile)) {
    // The language the installation was made in, as long as this setup still has it.
    std::optional<std::string> cached = files.Read(in.cachedLanguageFile);
    std::vector<std::string> lines = cached ? SplitLines(*cached) : std::vector<std::string>();
    if (!lines.empty() && translations.AvailableName(lines[0])) out.language = lines[0];
  }
  return out;
}

std::string CachedLanguageText(const std::string& language) { return language + "\r\n"; }

}  // namespace qm
