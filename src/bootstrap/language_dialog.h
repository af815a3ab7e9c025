// The language dialog ("SetLanguage"): a small fixed form, centred on the screen,
// that offers the setup's languages in a drop-down list with OK and Cancel. Its
// caption, prompt and button captions are the engine's texts 89, 90, 38 and 39.
// Like the wizard's pages it carries the window properties that tools outside the
// process find it by: "Quillmere.Dialog" = "SetLanguage" on the form and
// "Quillmere.Name" on Label1, LangCombo, BitBtn1 (OK) and BitBtn2 (Cancel).
#pragma once

#include "bootstrap/language_selection.h"

namespace qm {

class Win32LanguageDialog : public LanguageDialog {
 public:
  std::optional<size_t> Choose(const std::vector<std::string>& languages, size_t selected) override;
};

}  // namespace qm
