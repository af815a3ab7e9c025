// The component store: the named components (features) a setup offers, with their
// selection states, descriptions, sizes and the deleted, hidden and locked lists.
// The component commands change it, the component tree shows it, the install
// engines read it, and the data file carries it from one run to the next.
//
// Names are compared ignoring ASCII letter case. A backslash in a name separates
// levels of a hierarchy ("Program\Help" is a child of "Program"); hiding or locking
// a component also hides or locks everything below it.
//
// The store belongs to the GUI thread, like the interpreter that changes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TComponentStore {
 public:
  // The component every store starts with, selected; it counts for space and state
  // like any other but is never shown in the component tree.
  static constexpr std::string_view kPredefined = "KUVO-PREDEF-COMPONENT";

  TComponentStore();

  // Empties every list and the space figures.
  void Clear();
  // Starts a script pass without maintenance data: clears the store, takes the sizes
  // the setup was built with (name, size, name, size, ...) as the space list, and
  // defines the predefined component as selected.
  void Initialise(const std::vector<std::string>& builtSizes);

  // --- Queries ------------------------------------------------------------
  // Index in the component list, or -1.
  long IndexOf(std::string_view name) const;
  bool Exists(std::string_view name) const { return IndexOf(name) >= 0; }
  // The recorded state text ("TRUE"/"FALSE"; empty when never set, or no component).
  std::string State(std::string_view name) const;
  std::string Description(std::string_view name) const;
  // Exists, is not deleted and its state reads true.
  bool IsSelected(std::string_view name) const;
  bool IsDeleted(std::string_view name) const;
  // Hidden or locked itself or through any ancestor.
  bool IsHidden(std::string_view name) const;
  bool IsLocked(std::string_view name) const;
  // Whether the component tree shows it: not predefined, not deleted, not hidden.
  bool IsShownInTree(std::string_view name) const;
  // The size recorded in the space list; 0 when there is none or it is not a number.
  int64_t Size(std::string_view name) const;
  bool HasSpaceEntry(std::string_view name) const { return SpaceIndex(name) >= 0; }
  // Sum of the sizes of the selected, not deleted components, less the space the
  // installed product already takes in maintenance (so it may be negative).
  int64_t TotalSelectedSize() const;

  // --- Changes (the rules of the component commands) ----------------------
  // Creates the component, or updates an existing one: it is no longer deleted, takes
  // the description, gets a space entry of 0 when it has none, and takes the flag as
  // its state only when no state was set before.
  void Define(const std::string& name, bool selected, const std::string& description);
  // Gives name the size of from when from has a non-zero size and name has no space
  // entry yet (a translated component inherits the size of its original name).
  void InheritSize(const std::string& from, const std::string& name);
  void Delete(const std::string& name);
  void SetState(std::string_view name, bool selected);
  // Records the size when it is a 64-bit decimal number and the component exists;
  // false when nothing was recorded.
  bool SetSpace(const std::string& name, std::string_view sizeText);
  // mayChoose true unlocks the component; false locks it (an existing component once).
  void SetChoice(const std::string& name, bool mayChoose);
  // visible true shows the component; false hides it (an existing component once).
  void SetVisibility(const std::string& name, bool visible);

  // --- The lists as the data file carries them ------------------------------
  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<std::string>& States() const { return states_; }
  const std::vector<std::string>& Descriptions() const { return descriptions_; }
  const std::vector<std::string>& SpaceList() const { return space_; }
  const std::vector<std::string>& Deleted() const { return deleted_; }
  const std::vector<std::string>& Hidden() const { return hidden_; }
  const std::vector<std::string>& Locked() const { return locked_; }

  // Replaces the component list; states are taken by position (a missing state stays
  // unset), descriptions start empty (the data file does not hold them).
  void ReplaceComponents(std::vector<std::string> names, std::vector<std::string> states);
  // Sets the state at a position of the component list, as read from a data file.
  void SetStateAt(size_t index, std::string state);
  void ReplaceSpaceList(std::vector<std::string> space);
  void ReplaceDeleted(std::vector<std::string> names) { deleted_ = std::move(names); }
  void ReplaceHidden(std::vector<std::string> names) { hidden_ = std::move(names); }
  void ReplaceLocked(std::vector<std::string> names) { locked_ = std::move(names); }

  // --- Maintenance figures ------------------------------------------------
  // Takes the selected, not deleted components as the installed product: their total
  // becomes the installed-space offset, and they stop counting as new.
  void MarkSelectionInstalled();
  // Forgets the installed product (offset 0, nothing installed).
  void ForgetInstalled();
  int64_t InstalledSpaceOffset() const { return installedOffset_; }
  bool IsInstalled(std::string_view name) const;

  // The running total of disk space the selection needs: reset by a fresh start,
  // increased by the built size of every selected component not yet installed.
  void ResetDiskSpace() { diskSpaceTotal_ = 0; }
  void AddSelectedSizes(const std::function<int64_t(std::string_view)>& builtSize);
  int64_t DiskSpaceTotal() const { return diskSpaceTotal_; }

  // The source folder line of the data file the store was loaded from.
  const std::string& SourceFolder() const { return sourceFolder_; }
  void SetSourceFolder(std::string folder) { sourceFolder_ = std::move(folder); }

 private:
  long SpaceIndex(std::string_view name) const;  // index of the name entry, or -1

  std::vector<std::string> names_;
  std::vector<std::string> states_;        // parallel to names_
  std::vector<std::string> descriptions_;  // parallel to names_
  std::vector<std::string> space_;         // name, size, name, size, ...
  std::vector<std::string> deleted_;
  std::vector<std::string> hidden_;
  std::vector<std::string> locked_;
  std::vector<std::string> installed_;
  int64_t installedOffset_ = 0;
  int64_t diskSpaceTotal_ = 0;
  std::string sourceFolder_;
};

// The store of the process (one run per process).
TComponentStore& Components();

// Adds two sizes, holding at the limits of the 64-bit range instead of overflowing:
// sizes come from files and scripts and may be anything.
int64_t AddSizes(int64_t a, int64_t b);

}  // namespace qm
