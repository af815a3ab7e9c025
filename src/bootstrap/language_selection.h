// Choosing the run's language before the first command: the project's default
// language, or the user's choice in the language dialog (which preselects the
// user's own language), or, in a maintenance run, the language the installation
// was made in. The languages offered are those whose translation file the support
// folder holds; only they can ever be loaded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bootstrap/language_names.h"
#include "bootstrap/translations.h"

namespace qm {

// The language dialog: the languages in a drop-down list, one of them selected,
// with OK and Cancel.
class LanguageDialog {
 public:
  virtual ~LanguageDialog() = default;
  // The index of the language chosen; none when the user cancelled. A dialog that
  // cannot be shown throws: that is a failed start, not the user's cancel.
  virtual std::optional<size_t> Choose(const std::vector<std::string>& languages, size_t selected) = 0;
};

struct LanguageSelectionInputs {
  std::string supportFolder;  // with a trailing backslash
  std::string projectName;    // names the key file (project name + ".mtx")
  std::string baseName;       // of the setup program: a patch is support folder + base name + ".msp"
  std::string defaultLanguage;
  bool dialogAllowed = false;  // the project lets the user choose
  bool maintenance = false;
  bool silent = false;
  std::string cachedLanguageFile;  // installer cache folder + base name + ".lan"
};

// The outcome of a selection: the language to publish as LANGUAGE (empty when the
// project has no translations), or cancelled when the user cancelled the dialog.
struct LanguageSelection {
  std::string language;
  bool cancelled = false;
};

// Lists the translation files (telling translations which languages exist) and
// chooses. Files are read through translations.Files().
LanguageSelection SelectLanguage(const LanguageSelectionInputs& inputs, Translations& translations,
                                 LanguageDialog& dialog, LocaleSource& locale);

// The language file kept in the installer cache: its one line.
std::string CachedLanguageText(const std::string& language);

}  // namespace qm
