/*
 * Holds one language's translations. Load reads the map, language, original and key files into a
 * staging Lists. It also applies the language's engine-text table when present. Only on full
 * success does it swap the staged lists in and publish the texts; any failure calls Reset, which
 * restores the texts captured by Configure. Look-ups answer only while the current language
 * matches the loaded one, case ignored. Configure should run first, because it records the start
 * texts that Reset and Load fall back to.
 */
#include "bootstrap/translations.h"

#include <memory>

#include "bootstrap/language_names.h"
#include "bootstrap/language_table.h"
#include "script/script_error.h"

namespace qm {

namespace {

constexpr const char* kMapFile = "translations.Map";
constexpr const char* kOriginalFile = "translations.Original";
constexpr const char* kLanguagePrefix = "translations.";
constexpr const char* kTextTablePrefix = "shared.translations.";
constexpr std::string_view kVariableKeyStart = "CODEGEAR$";
constexpr std::string_view kVariableKeyEnd = "$CODEGEAR";

// A language name becomes part of a file name: nothing in it may lead elsewhere.
bool SafeLanguageName(std::string_view name) {
  // Rejects separators, drive colons and "..", so a name such as "..\x" can never select a file
  // outside the support folder.
  return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

// The NUL join keeps ("a", "bc") and ("ab", "c") apart as keys.
std::string ControlKey(std::string_view dialog, std::string_view control) {
  std::string key(dialog);
  key += '\0';
  key += control;
  return key;
}

}  // namespace

LocalizationMode LocalizationModeOf(std::string_view value) {
  // An unreplaced "#LOCMODE#" counts as NewOnly. Any unrecognised value falls through to All.
  if (EqualsNoCase(value, "#LOCMODE#") || EqualsNoCase(value, "NEWONLY")) return LocalizationMode::NewOnly;
  if (EqualsNoCase(value, "VARSONLY")) return LocalizationMode::VarsOnly;
  return LocalizationMode::All;
}

std::string LocalizationVariableKey(std::string_view name) {
  return std::string(kVariableKeyStart) + std::string(name) + std::string(kVariableKeyEnd);
}

void Translations::Configure(Setup setup) {
  // Reset runs before setup_ is replaced, so texts published under the previous configuration are
  // put back first.
  Reset();
  setup_ = std::move(setup);
  startTexts_ = CurrentBootstrapTexts();
}

std::optional<std::string> Translations::AvailableName(std::string_view language) const {
  if (!SafeLanguageName(language)) return std::nullopt;
  for (const std::string& listed : available_)
    if (EqualsNoCase(listed, language)) return listed;
  return std::nullopt;
}

void Translations::Reset() {
  lists_ = Lists();
  loaded_.clear();
  if (textsReplaced_ && startTexts_) PublishBootstrapTexts(*startTexts_);
  textsReplaced_ = false;
}

bool Translations::Load(const std::string& language) {
  std::optional<std::string> name = AvailableName(language);
  if (!name) {
    Reset();
    return false;
  }
  const std::string& folder = setup_.supportFolder;
  Lists next;
  // into is assigned only when the file could be read; otherwise it keeps its old contents.
  auto read = [&](const std::string& file, std::vector<std::string>& into) {
    std::optional<std::string> text = files_.Read(folder + file);
    if (text) into = SplitLines(*text);
    return text.has_value();
  };
  // && stops at the first unreadable file. The key file is named after the project.
  bool complete = read(kMapFile, next.map) && read(kLanguagePrefix + *name, next.translated) &&
                  read(kOriginalFile, next.original) && read(setup_.projectName + ".mtx", next.keys);
  std::optional<BootstrapTextSet> texts;
  std::string tablePath = folder + kTextTablePrefix + *name;
  // A missing table is fine, but a table that exists and cannot be read fails the whole load.
  if (complete && files_.Exists(tablePath)) {
    std::optional<std::string> table = files_.Read(tablePath);
    if (table)
      texts = ApplyLanguageTable(startTexts_ ? *startTexts_ : *CurrentBootstrapTexts(), *table, setup_.userLanguage);
    else
      complete = false;
  }
  if (!complete) {
    Reset();
    return false;
  }
  // emplace keeps the first index of a duplicate key. With keys [A, A, B], A maps to 0 and B to 2,
  // so a command's later texts are counted from its first line.
  for (size_t i = 0; i < next.keys.size(); ++i) next.firstKey.emplace(next.keys[i], i);
  // Only lines present in both the key and map lists get a control entry.
  for (size_t i = 0; i < next.keys.size() && i < next.map.size(); ++i)
    next.firstControl.emplace(ControlKey(next.map[i], next.keys[i]), i);
  lists_ = std::move(next);
  // The name is stored as the caller spelled it. Active compares it to current_ ignoring case.
  loaded_ = language;
  if (texts) {
    PublishBootstrapTexts(std::move(*texts));
    textsReplaced_ = true;
  } else if (textsReplaced_ && startTexts_) {
    // A language without a table of its own shows the texts of the start, not
    // those of the language loaded before it.
    PublishBootstrapTexts(*startTexts_);
    textsReplaced_ = false;
  }
  return true;
}

bool Translations::Active() const { return !loaded_.empty() && EqualsNoCase(current_, loaded_); }

const std::string& Translations::Line(const std::vector<std::string>& list, size_t index, std::string_view file,
                                      std::string_view key) const {
  if (index < list.size()) return list[index];
  // The message gives the 1-based line number, index + 1.
  throw ScriptError("The translation file \"" + std::string(file) + "\" has no line " + std::to_string(index + 1) +
                    " (the text of \"" + std::string(key) + "\"); it is shorter than \"" + setup_.projectName +
                    ".mtx\"");
}

std::string Translations::TranslateCommandText(std::string_view key, int n, const std::string& text) const {
  // Texts are numbered from 1; n below 1 is never translated.
  if (!Active() || n < 1) return text;
  // In VarsOnly mode, only keys carrying both variable markers are translated.
  if (setup_.mode == LocalizationMode::VarsOnly &&
      (key.find(kVariableKeyStart) == std::string_view::npos || key.find(kVariableKeyEnd) == std::string_view::npos))
    return text;
  auto first = lists_.firstKey.find(key);
  if (first == lists_.firstKey.end()) return text;
  size_t line = first->second + static_cast<size_t>(n) - 1;
  // In NewOnly mode, the translation is skipped once the original text has changed since
  // translation.
  if (setup_.mode == LocalizationMode::NewOnly && Line(lists_.original, line, kOriginalFile, key) != text) return text;
  const std::string& translated = Line(lists_.translated, line, kLanguagePrefix + loaded_, key);
  // The substitute hook applies to command texts only; control texts are returned unchanged.
  return setup_.substitute ? setup_.substitute(translated) : translated;
}

std::optional<std::string> Translations::TranslateControl(std::string_view dialog, std::string_view control) const {
  if (!Active()) return std::nullopt;
  auto found = lists_.firstControl.find(ControlKey(dialog, control));
  if (found == lists_.firstControl.end()) return std::nullopt;
  return Line(lists_.translated, found->second, kLanguagePrefix + loaded_, std::string(dialog) + "." + std::string(control));
}

std::optional<std::string> Translations::ProductLanguage() const {
  if (!Active()) return std::nullopt;
  // LanguageIdOf maps the loaded language name to a number, returned as decimal text.
  return std::to_string(LanguageIdOf(loaded_));
}

}  // namespace qm
