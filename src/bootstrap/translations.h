// The project's own texts in the chosen language. The builder writes four
// parallel files into the support folder; line i of each describes text i:
//
//   project name + ".mtx"   the key: a command's GUID (a command with several
//                           texts owns consecutive lines), "CODEGEAR$" + name +
//                           "$CODEGEAR" for a localization variable, or a
//                           control's Name
//   translations.Map        the dialog identifier of a control's text
//   translations.Original   the text the translation was made from
//   translations.LANGUAGE   the translated text, one file per language
//
// A load reads them into new lists and takes those only when all could be read,
// so a failed load never leaves a mix of two languages. Look-ups are checked: a
// translation file shorter than its key file is the asking command's run-time
// error, never a read past the list.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/text.h"
#include "texts/bootstrap_texts.h"

namespace qm {

// The files translations come from (the support folder's, on Windows).
class TranslationFiles {
 public:
  virtual ~TranslationFiles() = default;
  virtual bool Exists(const std::string& path) = 0;
  // The whole file; none when it cannot be read.
  virtual std::optional<std::string> Read(const std::string& path) = 0;
  // The names (without their folder) of the files in folder whose names start
  // with prefix, in the order the system lists them.
  virtual std::vector<std::string> List(const std::string& folder, const std::string& prefix) = 0;
};

// Which texts a loaded translation replaces ("#LOCMODE#").
enum class LocalizationMode {
  NewOnly,   // a text only while it still equals the text the translation was made from
  VarsOnly,  // only the values of localization variables
  All,       // every text that has a translation
};
// The mode a value of "#LOCMODE#" names; the name itself (not defined) means NewOnly.
LocalizationMode LocalizationModeOf(std::string_view value);

// The key of a localization variable's value.
std::string LocalizationVariableKey(std::string_view name);

class Translations {
 public:
  struct Setup {
    std::string supportFolder;  // with a trailing backslash
    std::string projectName;    // names the key file
    LocalizationMode mode = LocalizationMode::NewOnly;
    // Substitutes compiler variables in a translated command text.
    std::function<std::string(std::string_view)> substitute;
    // The user's language, which chooses the block of a language's text table.
    std::string userLanguage;
  };

  explicit Translations(TranslationFiles& files) : files_(files) {}

  void Configure(Setup setup);
  const Setup& Settings() const { return setup_; }
  TranslationFiles& Files() { return files_; }

  // The languages whose translation file the support folder holds (the language
  // selection lists them). Only these can be loaded.
  void SetAvailable(std::vector<std::string> languages) { available_ = std::move(languages); }
  const std::vector<std::string>& Available() const { return available_; }
  // The listed spelling of an available language (letter case ignored); none for a
  // name that is not one, or that could reach outside the support folder.
  std::optional<std::string> AvailableName(std::string_view language) const;

  // Loads a language: its four lists and, when the support folder has one, its
  // table of the engine's texts. On success the language is the loaded one; on
  // failure nothing is loaded any more (as at the start) and the engine's texts
  // are as before.
  bool Load(const std::string& language);
  // The language the run has in effect (LANGUAGE after the loop head). Translation
  // is active while it is the loaded language.
  void SetCurrent(const std::string& language) { current_ = language; }
  const std::string& Current() const { return current_; }
  bool Active() const;

  // A command's text number n under key, translated when a translation is active and
  // has one; otherwise text itself. Throws a ScriptError when the translation files
  // are too short for the key's lines.
  std::string TranslateCommandText(std::string_view key, int n, const std::string& text) const;
  // A dialog control's text (dialog identifier, control name); none when there is
  // no translation. Throws as TranslateCommandText does.
  std::optional<std::string> TranslateControl(std::string_view dialog, std::string_view control) const;
  // The installer's "ProductLanguage": the loaded language's identifier in decimal
  // while a translation is active.
  std::optional<std::string> ProductLanguage() const;

 private:
  struct Lists {
    std::vector<std::string> keys, map, original, translated;
    // The first line of a key, and of a dialog identifier and control name (joined
    // by a NUL), letter case ignored.
    std::unordered_map<std::string, size_t, NoCaseHash, NoCaseEqual> firstKey, firstControl;
  };
  const std::string& Line(const std::vector<std::string>& list, size_t index, std::string_view file,
                          std::string_view key) const;
  void Reset();

  TranslationFiles& files_;
  Setup setup_;
  std::vector<std::string> available_;
  Lists lists_;
  std::string loaded_;  // empty: nothing loaded
  std::string current_;
  // The engine's texts as the run found them, shown again when no loaded language
  // has a table of its own.
  std::shared_ptr<const BootstrapTextSet> startTexts_;
  bool textsReplaced_ = false;
};

}  // namespace qm
