// The run's languages as the engine wires them: the translations of the support
// folder over Win32, the user's locale and the language dialog, behind the hooks
// the interpreter, the commands and the wizard's pages call. One object per run,
// on the GUI thread.
#pragma once

#include <optional>
#include <string>

#include "bootstrap/language_dialog.h"
#include "bootstrap/language_platform_win32.h"
#include "bootstrap/translations.h"
#include "script/compiled_script.h"
#include "script/session.h"
#include "ui/host/wizard_dialogs.h"

namespace qm {

class EngineLanguages : private ui::ControlTranslator {
 public:
  EngineLanguages(TVariableManager& vars, Session& session);
  ~EngineLanguages() override;
  EngineLanguages(const EngineLanguages&) = delete;
  EngineLanguages& operator=(const EngineLanguages&) = delete;

  // The language of the run's start; none when the user cancelled the dialog.
  std::optional<std::string> Choose(const CompiledScript& script);
  bool Load(const std::string& language) { return translations_.Load(language); }
  void SetCurrent(const std::string& language) { translations_.SetCurrent(language); }
  std::string TranslateText(std::string_view key, int n, const std::string& text) {
    return translations_.TranslateCommandText(key, n, text);
  }
  std::optional<std::string> ProductLanguage() const { return translations_.ProductLanguage(); }
  // Keeps the language in effect in the installer cache folder (base name +
  // ".lan"), or removes that file when no language is in effect.
  void SaveCachedLanguage(const std::string& cacheFolder);

 private:
  bool LanguageLoaded() override { return translations_.Active(); }
  std::optional<std::string> Translate(const std::string& dialog, const std::string& control) override {
    return translations_.TranslateControl(dialog, control);
  }
  std::string CachedLanguageFile(const std::string& cacheFolder) const;

  TVariableManager& vars_;
  Session& session_;
  Win32TranslationFiles files_;
  Win32Locale locale_;
  Win32LanguageDialog dialog_;
  Translations translations_{files_};
};

}  // namespace qm
