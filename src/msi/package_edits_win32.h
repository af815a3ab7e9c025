// The edits of the private package copy (the .msi in the support folder) before
// Windows Installer runs it, through msi.dll's database functions. Every value
// travels in a parameter record, never in the text of a statement: a property
// value or a translated text with an apostrophe is data like any other. Each
// edit opens the database in direct mode, runs its statements (each through a
// view), commits and closes. A statement that fails is passed over; a database
// that cannot be opened is left as it is.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "msi/install_run.h"
#include "msi/installer_state.h"

namespace qm::msi {

class Win32PackageEditor : public PackageEditor {
 public:
  bool ApplyProperties(const std::string& package, const PropertyEdits& edits) override;
  void SetPlatform(const std::string& package, const std::string& bitnessMode) override;
  void MarkNoElevation(const std::string& package) override;
};

// The translated shortcut names and descriptions and file type texts.
void ApplyTranslatedTexts(const std::string& package, const std::vector<ShortcutText>& shortcuts,
                          const std::vector<FileTypeText>& fileTypes);

}  // namespace qm::msi
