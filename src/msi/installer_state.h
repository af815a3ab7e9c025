// What the script run gathers for Windows Installer while the native engine is
// off: the property assignments of the install-time commands (applied to the
// package once, and kept as the run's property list), the translated shortcut
// and file type texts, and the new-instance state that "Transform Instance"
// starts. One object for the process, used on the GUI thread; a run of the
// installer thread works on copies handed to it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qm::msi {

struct PropertyAssignment {
  std::string name;
  std::string value;    // line breaks written as "$NEWLINE$"
  bool secret = false;  // carries a secret: kept out of the package's tables, files and logs
};

// A translated shortcut: the package's Shortcut rows in the directory key.
struct ShortcutText {
  std::string directoryKey;
  std::string name;
  std::string description;
};

// A translated file type: the package's ProgId row and its new name.
struct FileTypeText {
  std::string progId;
  std::string translatedProgId;
  std::string description;
};

class InstallerState {
 public:
  // Appends an assignment to the pending list and to the run's property list;
  // CR LF in the value becomes "$NEWLINE$".
  void AddProperty(std::string_view name, std::string_view value, bool secret = false);
  // The assignments not yet applied to the package; taking them empties the list
  // (they are applied once).
  const std::vector<PropertyAssignment>& Pending() const { return pending_; }
  std::vector<PropertyAssignment> TakePending();
  // Every assignment of the run, in order, applied or not.
  const std::vector<PropertyAssignment>& RunList() const { return runList_; }

  std::vector<ShortcutText> shortcuts;
  std::vector<FileTypeText> fileTypes;

  // Set by "Transform Instance": the package gets new identities before its next
  // run; the component identifiers are regenerated once per run.
  bool newInstance = false;
  bool componentIdsRegenerated = false;
  // The package that was given the new identities (for the installer cache).
  std::string newInstancePackage;

  // The package's features: the header of every command, gathered by the
  // interpreter's header pass before the first command runs.
  void PrepareFeature(size_t index, const std::string& header);
  // The header of the command at index; empty when the pass found none.
  std::string FeatureHeader(size_t index) const;

  // Back to the state of a new process (tests).
  void Reset();

 private:
  std::vector<PropertyAssignment> pending_;
  std::vector<PropertyAssignment> runList_;
  std::map<size_t, std::string> features_;
};

InstallerState& Installer();

}  // namespace qm::msi
