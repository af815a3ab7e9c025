/*
 * Connects the run's language choice to the translations and the wizard. The constructor registers
 * this object as the wizard's control translator and the destructor unregisters it. Choose
 * configures the translations from the compiled script and then runs language selection.
 * SaveCachedLanguage records the language in effect in a cache folder.
 */
#include "bootstrap/engine_languages.h"

#include <windows.h>

#include "bootstrap/language_selection.h"
#include "win32/files.h"

namespace qm {

EngineLanguages::EngineLanguages(TVariableManager& vars, Session& session) : vars_(vars), session_(session) {
  ui::SetWizardTranslator(this);
}

EngineLanguages::~EngineLanguages() { ui::SetWizardTranslator(nullptr); }

// The name comes from the MSI path, not the session's base name: an MSI "D:\setup\app.msi" gives
// "app.lan" inside the cache folder.
std::string EngineLanguages::CachedLanguageFile(const std::string& cacheFolder) const {
  return WithTrailingBackslash(cacheFolder) + ExtractFileBaseName(session_.msiPath) + ".lan";
}

std::optional<std::string> EngineLanguages::Choose(const CompiledScript& script) {
  Translations::Setup setup;
  setup.supportFolder = session_.supportFolder;
  setup.projectName = script.title;
  setup.mode = LocalizationModeOf(script.ExpandCompilerVariables("#LOCMODE#"));
  // The callback holds the script by reference, so it is valid only while that compiled script
  // lives.
  setup.substitute = [&script](std::string_view text) { return script.ExpandCompilerVariables(text); };
  setup.userLanguage = UserLanguageName(locale_, LocaleSource::Item::Language);
  translations_.Configure(std::move(setup));

  LanguageSelectionInputs in;
  in.supportFolder = session_.supportFolder;
  in.projectName = script.title;
  in.baseName = session_.baseName;
  in.defaultLanguage = script.defaultLanguage;
  in.dialogAllowed = script.languageSelection;
  in.maintenance = IsTrue(vars_.Get("MAINTENANCE"));
  in.silent = session_.silent;
  in.cachedLanguageFile = CachedLanguageFile(vars_.Get("ENGINECACHE"));
  LanguageSelection chosen = SelectLanguage(in, translations_, dialog_, locale_);
  if (chosen.cancelled) return std::nullopt;
  return chosen.language;
}

void EngineLanguages::SaveCachedLanguage(const std::string& cacheFolder) {
  std::string path = CachedLanguageFile(cacheFolder);
  // An inactive translation and an empty current language both delete the file instead of writing
  // an empty one.
  std::string language = translations_.Active() ? translations_.Current() : std::string();
  if (language.empty())
    ::DeleteFileA(path.c_str());
  else
    win32::WriteWholeFile(path, CachedLanguageText(language));
}

}  // namespace qm
