// The texts of a setup that a translation can replace, each with what the engine
// looks it up by: command texts by the command's GUID (or a localization
// variable's key) and their number, dialog texts by the dialog identifier and the
// control's Name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "builder/compiled_script.h"
#include "builder/diagnostics.h"
#include "builder/setup_source.h"

namespace qm::builder {

struct TranslatableText {
  // How a text takes part in the translation files.
  enum class Use {
    Shown,        // the user sees it: every language must translate it
    LikeShown,    // translated where the same text is Shown (a component's name in every component command)
    OnRequest,    // translated only where a [translation] section lists it (a Set Variable's value)
    Kept,         // never translated, written only beside the command's other texts
  };
  // The language its text is written in.
  enum class Origin {
    Project,       // the script or a design of the support folder: the default language
    StandardPage,  // a standard page of the tool chain: English
  };

  std::string key;     // the line of the key file
  std::string dialog;  // the dialog identifier for a control's text; empty for a command's
  std::string text;    // as the setup holds it (code page; line breaks as "$NEWLINE$")
  std::string written;  // as the author wrote it, for messages (UTF-8 for the script's texts)
  Use use = Use::Shown;
  Origin origin = Origin::Project;
  size_t group = 0;    // the texts of one command, numbered from 1 in their order, share a group
  bool disabled = false;  // of a disabled command: known, never asked for
  SourcePos pos;       // the command, or the first Display Dialog showing the page
  std::string place;   // for messages: "page welcome, control TitleLabel"
};

// Whether a text holds anything to translate: a letter outside variable references
// ("$NAME$") and compiler variables ("#NAME#"). "$TITLE$" holds nothing.
bool HoldsWords(std::string_view text);

// The texts of the script's commands, in script order, from the compiled sections
// (GUIDs and parameters as the setup holds them).
std::vector<TranslatableText> CommandTexts(const SetupSource& source, const ScriptSections& sections);

// A design a Display Dialog shows.
struct ShownDesign {
  std::string identifier;  // the dialog identifier: the design file's name
  std::filesystem::path path;
  TranslatableText::Origin origin;
  SourcePos pos;           // the first Display Dialog naming it
  std::string name;        // as the script names it
};
// The controls' texts of the designs, in design order: the form's caption under
// the dialog identifier, every control's caption, text, items or lines under its
// Name. A design that cannot be read adds nothing (the setup reports it when it
// loads the design).
std::vector<TranslatableText> DialogTexts(const std::vector<ShownDesign>& designs, size_t firstGroup);

}  // namespace qm::builder
