// What the builder writes for a setup with translations: the key file (project
// name + ".mtx"), "translations.Map", "translations.Original" and one
// "translations." + language per language into the resource archive; per
// language a table of the engine's own texts ("shared.translations." + language);
// and the language table appended to zyr.lib, which start-up reads before it
// knows the script.
//
// The languages are the project's default language, in which its script and its
// designs are written, and every language of a [translation] or [engine texts]
// section. A text's translation is the author's entry for it, else the tool
// chain's (the standard pages and the engine's texts ship with translations),
// else, in the language the text is written in, the text itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "builder/diagnostics.h"
#include "builder/translatable_texts.h"

namespace qm::builder {

struct GeneratedFile {
  std::string entry;    // name in the resource archive
  std::string content;  // in the project's code page
};

struct TranslationOutput {
  std::vector<GeneratedFile> files;
  std::string languageTable;          // to append to zyr.lib; empty without translations
  std::vector<Diagnostic> warnings;
};

// The designs the script's Display Dialog commands show, with where each comes
// from (the support folder, or a standard page added from standardFiles).
std::vector<ShownDesign> ShownDesigns(const SetupSource& source, const std::filesystem::path& supportFolder,
                                      const std::vector<std::string>& supportDesigns,
                                      const std::vector<std::filesystem::path>& standardFiles);

// The tool chain's translations into the languages of the source's sections and
// its default language: translations/LANGUAGE.qmt in the standard pages' folder,
// where there is one. Mistakes in them are added to problems.
std::vector<TranslationSection> ShippedTranslations(const SetupSource& source,
                                                    const std::filesystem::path& dialogsFolder,
                                                    DiagnosticList& problems);

// Builds the translation files. Every mistake goes to problems at the line it
// concerns: a text the setup shows that a language does not translate, an entry
// that translates no text of the setup, a text the code page cannot hold. A
// project without translation sections gets nothing.
TranslationOutput BuildTranslations(const SetupSource& source, const ScriptSections& sections,
                                    const std::vector<ShownDesign>& designs,
                                    const std::vector<TranslationSection>& shipped, DiagnosticList& problems);

}  // namespace qm::builder
