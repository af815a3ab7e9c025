// Controls that show the file system: the directory list, file list, drive
// and filter combo boxes, and the shell tree, list and combo. They are built
// on the standard list, combo, tree and list-view windows and read folders
// with the ANSI file functions.
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/controls/control_factory.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace qm::ui {

namespace {

struct Entry {
  std::string name;
  bool folder;
};

// The entries of a folder, folders first, each group sorted ignoring case.
std::vector<Entry> ListFolder(const std::string& folder, const std::string& mask, bool folders, bool files) {
  std::vector<Entry> entries;
  WIN32_FIND_DATAA data;
  // The pattern is the folder followed by "*", so every entry is enumerated here and the mask is
  // applied by hand further down.
  std::string pattern = WithTrailingBackslash(folder) + "*";
  win32::FindHandle find(::FindFirstFileA(pattern.c_str(), &data));
  // A folder that cannot be opened or read yields an empty list rather than an error.
  if (!find) return entries;
  do {
    std::string name = data.cFileName;
    // The self and parent entries are never part of the listing.
    if (name == "." || name == "..") continue;
    // Hidden and system entries are skipped for both folders and files.
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The two flags pick which kinds survive; a folder is kept only when folders is set, a file
    // only when files is set.
    if (isFolder ? !folders : !files) continue;
    // The mask filters files only. An empty mask, "*.*" or "*" keeps every file. Otherwise the
    // mask is split at semicolons, so "*.txt;*.log" becomes "*.txt" and "*.log", and a file
    // matching any one part is kept.
    if (!isFolder && !mask.empty() && mask != "*.*" && mask != "*") {
      bool matched = false;
      for (const std::string& part : SplitLines(ReplaceAll(mask, ";", "\n")))
        if (::PathMatchSpecA(name.c_str(), part.c_str())) matched = true;
      if (!matched) continue;
    }
    entries.push_back({name, isFolder});
  } while (::FindNextFileA(find.get(), &data));
  // Folders come before files because the comparator returns a.folder when the kinds differ.
  // Within each group names compare in lower case, so "b.txt", "Docs", "a.txt" end up as Docs,
  // a.txt, b.txt.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.folder != b.folder) return a.folder;
    return ToLower(a.name) < ToLower(b.name);
  });
  return entries;
}

// Returns the root strings such as "C:\". The buffer holds them back to back, each ending in its
// own terminator. The loop steps past each string and its terminator until the returned length or
// an empty string is reached. A zero return gives an empty list.
std::vector<std::string> Drives() {
  std::vector<std::string> drives;
  char buffer[512] = {};
  DWORD length = ::GetLogicalDriveStringsA(sizeof buffer, buffer);
  for (const char* p = buffer; p < buffer + length && *p; p += std::strlen(p) + 1) drives.push_back(p);
  return drives;
}

// The error mode is switched for the query and then restored, so a drive without media does not
// raise the system's critical-error box.
std::string DriveLabel(const std::string& root) {
  char label[MAX_PATH + 1] = {};
  UINT old = ::SetErrorMode(SEM_FAILCRITICALERRORS);
  ::GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0);
  ::SetErrorMode(old);
  // The text is the first two characters in lower case, with the label in brackets when there is
  // one; "C:\" labelled "Data" gives "c: [Data]", and an unlabelled or unreadable drive gives just
  // "c:".
  std::string text = ToLower(root.substr(0, 2));
  if (label[0]) text += std::string(" [") + label + "]";
  return text;
}

// The trailing separator is stripped before taking the directory and put back after it, so
// "C:\a\b\" becomes "C:\a\".
std::string ParentFolder(const std::string& folder) {
  return WithTrailingBackslash(ExtractFileDir(WithoutTrailingBackslash(folder)));
}

// When the call fails the zeroed buffer makes this an empty string.
std::string CurrentFolder() {
  char buffer[MAX_PATH] = {};
  ::GetCurrentDirectoryA(sizeof buffer, buffer);
  return buffer;
}

// --- List boxes ------------------------------------------------------------------------

class FolderListBase : public WindowControl {
 public:
  using WindowControl::WindowControl;
  bool TakesFocus() const override { return true; }

 protected:
  // The control's Text is kept apart from the list window's own text.
  bool TextIsWindowText() const override { return false; }
  bool UsesWindowColor() const override { return true; }

  // LBS_NOTIFY makes the list send the LBN_ codes that OnCommand handles. No sort style is set, so
  // item indexes stay in the order the strings were added, which the subclasses rely on to map an
  // index back to their vectors.
  HWND CreateList(const RECT& bounds) {
    hwnd_ = MakeWindow("LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, WS_EX_CLIENTEDGE, bounds);
    return hwnd_;
  }

  // Before the window exists this does nothing. A selected value of -1 leaves no line selected.
  void Fill(const std::vector<std::string>& items, int selected) {
    if (!hwnd_) return;
    ::SendMessageA(hwnd_, LB_RESETCONTENT, 0, 0);
    for (const std::string& item : items)
      ::SendMessageA(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    ::SendMessageA(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  }

  // Gives -1 when there is no window or nothing is selected.
  int Selection() { return hwnd_ ? static_cast<int>(::SendMessageA(hwnd_, LB_GETCURSEL, 0, 0)) : -1; }
};

// The folders from the drive down to the current one, then its sub-folders;
// double-clicking a line opens that folder.
class DirectoryListBox : public FolderListBase {
 public:
  using FolderListBase::FolderListBase;

  // Directory is reported without its trailing separator. Drive is the first character of the
  // stored folder.
  PropertyRead Get(std::string_view property) override {
    if (EqualsNoCase(property, "Directory")) return PropertyRead::Of(WithoutTrailingBackslash(directory_));
    if (EqualsNoCase(property, "Drive")) return PropertyRead::Of(directory_.substr(0, 1));
    return FolderListBase::Get(property);
  }

  // A folder that does not exist is refused with false and the list is left as it was.
  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "Directory")) {
      if (!win32::FolderExists(std::string(value))) return false;
      ChangeTo(std::string(value));
      return true;
    }
    return FolderListBase::Set(property, value);
  }

  bool OnCommand(WORD code) override {
    // Only a double-click changes folder; a single click just moves the highlight.
    if (code != LBN_DBLCLK) return false;
    int index = Selection();
    // Lines and paths_ were filled in the same order, so the selected index picks the folder that
    // line stands for.
    if (index >= 0 && static_cast<size_t>(index) < paths_.size()) ChangeTo(paths_[static_cast<size_t>(index)]);
    return true;
  }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    CreateList(bounds);
    // The start folder is the stored Directory when there is one, else the process's current
    // directory. It falls back to "C:\" when that folder is missing.
    std::string start = HasStored("Directory") ? Stored("Directory") : CurrentFolder();
    // Show is used instead of ChangeTo, so building the window never fires OnChange.
    Show(win32::FolderExists(start) ? start : "C:\\");
    return hwnd_;
  }

 private:
  // OnChange fires only when the folder differs from the one shown before, compared ignoring case;
  // re-opening the same folder is silent.
  void ChangeTo(const std::string& folder) {
    std::string before = directory_;
    Show(folder);
    if (!EqualsNoCase(before, directory_)) Fire("OnChange");
  }

  // The folder is shown as a chain from the drive down, then its sub-folders one level deeper. For
  // "C:\a\b" the lines are "C:\", "  a", "    b", with b selected. Its sub-folder x follows as "
  // x" with path "C:\a\b\x\".
  void Show(const std::string& folder) {
    directory_ = WithTrailingBackslash(folder);
    std::vector<std::string> chain;
    // Each parent is inserted at the front, so the chain ends up ordered from the drive down. The
    // walk stops at the first folder whose parent is itself.
    for (std::string at = directory_;; at = ParentFolder(at)) {
      chain.insert(chain.begin(), at);
      if (ParentFolder(at) == at) break;
    }
    paths_.clear();
    std::vector<std::string> lines;
    for (size_t depth = 0; depth < chain.size(); ++depth) {
      paths_.push_back(chain[depth]);
      std::string name = depth == 0 ? chain[depth] : ExtractFileName(WithoutTrailingBackslash(chain[depth]));
      lines.push_back(std::string(depth * 2, ' ') + name);
    }
    // The selection is the last chain line, which is the current folder itself.
    int selected = static_cast<int>(lines.size()) - 1;
    // Only sub-folders are read, with no mask.
    for (const Entry& entry : ListFolder(directory_, {}, true, false)) {
      paths_.push_back(directory_ + entry.name + "\\");
      lines.push_back(std::string(chain.size() * 2, ' ') + entry.name);
    }
    Fill(lines, selected);
  }

  // This always ends with a separator, because Show is the only place that sets it.
  std::string directory_;
  // Holds one path per list line, in line order, including the chain lines above the current
  // folder.
  std::vector<std::string> paths_;
};

class FileListBox : public FolderListBase {
 public:
  using FolderListBase::FolderListBase;

  // FileName is the shown folder plus the selected name, or an empty string when nothing is
  // selected.
  PropertyRead Get(std::string_view property) override {
    if (EqualsNoCase(property, "Directory")) return PropertyRead::Of(WithoutTrailingBackslash(directory_));
    if (EqualsNoCase(property, "FileName")) {
      int index = Selection();
      if (index < 0 || static_cast<size_t>(index) >= files_.size()) return PropertyRead::Of("");
      return PropertyRead::Of(directory_ + files_[static_cast<size_t>(index)]);
    }
    // Mask reads as "*.*" until a mask has been stored.
    if (EqualsNoCase(property, "Mask") && !HasStored("Mask")) return PropertyRead::Of("*.*");
    return FolderListBase::Get(property);
  }

  bool Set(std::string_view property, std::string_view value) override {
    std::string text(value);
    if (EqualsNoCase(property, "Directory")) {
      if (!win32::FolderExists(text)) return false;
      // Setting Directory reloads the list without firing OnChange and without selecting any file.
      Show(text);
      return true;
    }
    if (EqualsNoCase(property, "FileName")) {
      // A FileName that names a folder only shows that folder, like Directory.
      if (win32::FolderExists(text)) {
        Show(text);
        return true;
      }
      if (!win32::FileExists(text)) return false;
      // For a file, its folder is shown first, then the matching name is selected ignoring case.
      Show(ExtractFileDir(text));
      std::string name = ExtractFileName(text);
      for (size_t i = 0; i < files_.size(); ++i)
        if (EqualsNoCase(files_[i], name)) ::SendMessageA(hwnd_, LB_SETCURSEL, i, 0);
      // OnChange fires here even when the mask kept the name out of the list and nothing got
      // selected.
      Fire("OnChange");
      return true;
    }
    if (EqualsNoCase(property, "Mask")) {
      // The mask is stored before Show runs, because Show reads it back through Text("Mask").
      Control::Set(property, value);
      Show(directory_);
      return true;
    }
    return FolderListBase::Set(property, value);
  }

  bool OnCommand(WORD code) override {
    // Every selection change fires OnChange, including ones made with the keyboard.
    if (code != LBN_SELCHANGE) return false;
    Fire("OnChange");
    return true;
  }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    CreateList(bounds);
    // The start folder is chosen the same way as in the directory list; the file list starts with
    // nothing selected.
    std::string start = HasStored("Directory") ? Stored("Directory") : CurrentFolder();
    Show(win32::FolderExists(start) ? start : "C:\\");
    return hwnd_;
  }

 private:
  // files_ holds the bare names in list order, so a list index maps straight to a name.
  void Show(const std::string& folder) {
    directory_ = WithTrailingBackslash(folder);
    files_.clear();
    for (const Entry& entry : ListFolder(directory_, Text("Mask"), false, true)) files_.push_back(entry.name);
    Fill(files_, -1);
  }

  std::string directory_;
  std::vector<std::string> files_;
};

// --- Combo boxes -----------------------------------------------------------------------

class ComboBase : public WindowControl {
 public:
  using WindowControl::WindowControl;
  bool TakesFocus() const override { return true; }

  // A drop-down combo's window height includes its open list, so 160 scaled pixels are added below
  // the host's bounds to leave room for it.
  RECT WindowBounds() override {
    RECT r = HostBounds();
    r.bottom += host_.Scaled(160);
    return r;
  }

 protected:
  bool TextIsWindowText() const override { return false; }
  bool UsesWindowColor() const override { return true; }

  HWND CreateCombo(const RECT& bounds) {
    // The drop-down list style lets the user only pick an item, never type one. No sort style is
    // set, so indexes match the order of the subclasses' vectors.
    hwnd_ = MakeWindow("COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 0, bounds);
    return hwnd_;
  }

  // Behaves like the list version: nothing happens before the window exists, and -1 leaves no item
  // selected.
  void Fill(const std::vector<std::string>& items, int selected) {
    if (!hwnd_) return;
    ::SendMessageA(hwnd_, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items)
      ::SendMessageA(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    ::SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  }

  // Gives -1 when there is no window or no selection.
  int Selection() { return hwnd_ ? static_cast<int>(::SendMessageA(hwnd_, CB_GETCURSEL, 0, 0)) : -1; }
};

// Drives as "c: [label]"; Drive is the letter.
class DriveComboBox : public ComboBase {
 public:
  using ComboBase::ComboBase;

  PropertyRead Get(std::string_view property) override {
    // Drive and Text both give the lower-case letter. This is empty until a drive has been
    // selected.
    if (EqualsNoCase(property, "Drive") || EqualsNoCase(property, "Text")) return PropertyRead::Of(drive_);
    return ComboBase::Get(property);
  }

  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "Drive") || EqualsNoCase(property, "Text")) {
      // Only the first character counts, ignoring case, so "D:\" selects drive d. An empty value
      // or a letter with no drive returns false.
      if (value.empty()) return false;
      std::string letter = ToLower(value.substr(0, 1));
      for (size_t i = 0; i < roots_.size(); ++i)
        if (ToLower(roots_[i].substr(0, 1)) == letter) {
          Select(static_cast<int>(i));
          return true;
        }
      return false;
    }
    return ComboBase::Set(property, value);
  }

  bool OnCommand(WORD code) override {
    // Select fires OnChange only when the picked drive's letter differs from the current one.
    if (code != CBN_SELCHANGE) return false;
    Select(Selection());
    return true;
  }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    CreateCombo(bounds);
    // roots_ keeps the full root strings in item order, and only their first letters are compared.
    roots_ = Drives();
    std::vector<std::string> labels;
    int selected = -1;
    // The drive of the current directory becomes the initial selection.
    std::string current = ToLower(CurrentFolder().substr(0, 1));
    for (size_t i = 0; i < roots_.size(); ++i) {
      // Removable drives are listed without asking them for a label.
      UINT type = ::GetDriveTypeA(roots_[i].c_str());
      labels.push_back(type == DRIVE_FIXED ? DriveLabel(roots_[i]) : ToLower(roots_[i].substr(0, 2)));
      // The first drive whose letter matches the current directory's drive is remembered as the
      // selection.
      if (ToLower(roots_[i].substr(0, 1)) == current) selected = static_cast<int>(i);
    }
    Fill(labels, selected);
    // drive_ is set directly here, so creating the control fires no OnChange.
    if (selected >= 0) drive_ = ToLower(roots_[static_cast<size_t>(selected)].substr(0, 1));
    return hwnd_;
  }

 private:
  // An index outside roots_, including -1, is ignored.
  void Select(int index) {
    if (index < 0 || static_cast<size_t>(index) >= roots_.size()) return;
    ::SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    std::string letter = ToLower(roots_[static_cast<size_t>(index)].substr(0, 1));
    if (letter == drive_) return;
    drive_ = letter;
    Fire("OnChange");
  }

  std::vector<std::string> roots_;
  std::string drive_;
};

// File type filters from "Text files (*.txt)|*.txt|All files|*.*"; Mask is
// the selected filter's pattern.
class FilterComboBox : public ComboBase {
 public:
  using ComboBase::ComboBase;

  // With no item selected, Mask reads as "*.*".
  PropertyRead Get(std::string_view property) override {
    if (EqualsNoCase(property, "Mask")) {
      int index = Selection();
      if (index < 0 || static_cast<size_t>(index) >= masks_.size()) return PropertyRead::Of("*.*");
      return PropertyRead::Of(masks_[static_cast<size_t>(index)]);
    }
    return ComboBase::Get(property);
  }

  bool OnCommand(WORD code) override {
    // Every selection change fires OnChange, and readers then get the new pattern through Mask.
    if (code != CBN_SELCHANGE) return false;
    Fire("OnChange");
    return true;
  }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    CreateCombo(bounds);
    // The filter is split at each bar into label and pattern pairs. "Text files (*.txt)|*.txt|All
    // files|*.*" gives labels "Text files (*.txt)" and "All files" with masks "*.txt" and "*.*". A
    // trailing label without a pattern gets "*.*".
    std::string filter = HasStored("Filter") ? Stored("Filter") : "All files (*.*)|*.*";
    std::vector<std::string> parts = SplitLines(ReplaceAll(filter, "|", "\n"));
    std::vector<std::string> labels;
    for (size_t i = 0; i < parts.size(); i += 2) {
      labels.push_back(parts[i]);
      masks_.push_back(i + 1 < parts.size() ? parts[i + 1] : "*.*");
    }
    // The first filter is selected when there is one.
    Fill(labels, labels.empty() ? -1 : 0);
    return hwnd_;
  }

 private:
  std::vector<std::string> masks_;
};

// The drives, and the current folder when it is not a drive's root; Path is
// the folder shown.
class ShellCombo : public ComboBase {
 public:
  using ComboBase::ComboBase;

  PropertyRead Get(std::string_view property) override {
    // Path and Text both give the folder shown, always with a trailing separator.
    if (EqualsNoCase(property, "Path") || EqualsNoCase(property, "Text")) return PropertyRead::Of(path_);
    return ComboBase::Get(property);
  }

  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "Path") || EqualsNoCase(property, "Text")) {
      std::string path(value);
      // "d" becomes "d:\" before the existence check.
      if (path.size() == 1) path += ":\\";  // a drive letter alone browses to the drive
      // A folder that does not exist is refused with false and nothing changes.
      if (!win32::FolderExists(path)) return false;
      Show(path, true);
      return true;
    }
    return ComboBase::Set(property, value);
  }

  bool OnCommand(WORD code) override {
    if (code != CBN_SELCHANGE) return false;
    int index = Selection();
    // Picking an item browses to that item's path and reports OnChange if the path moved.
    if (index >= 0 && static_cast<size_t>(index) < paths_.size()) Show(paths_[static_cast<size_t>(index)], true);
    return true;
  }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    CreateCombo(bounds);
    // The stored Path is used only when it exists, else the current directory. Passing false keeps
    // creation from firing OnChange.
    Show(HasStored("Path") && win32::FolderExists(Stored("Path")) ? Stored("Path") : CurrentFolder(), false);
    return hwnd_;
  }

 private:
  // The items are rebuilt every time from the drive roots. The shown folder is appended as the
  // last item unless it equals a root, ignoring case. For "C:\work" the item "C:\work\" is added
  // and selected. Any earlier non-root folder drops out of the list.
  void Show(const std::string& path, bool report) {
    std::string before = path_;
    path_ = WithTrailingBackslash(path);
    paths_ = Drives();
    bool listed = false;
    int selected = -1;
    for (size_t i = 0; i < paths_.size(); ++i)
      if (EqualsNoCase(paths_[i], path_)) listed = true, selected = static_cast<int>(i);
    if (!listed) {
      paths_.push_back(path_);
      selected = static_cast<int>(paths_.size()) - 1;
    }
    Fill(paths_, selected);
    // OnChange fires only for a user or property change that actually moved to another folder.
    if (report && !EqualsNoCase(before, path_)) Fire("OnChange");
  }

  std::string path_;
  std::vector<std::string> paths_;
};

// --- Shell tree and list -----------------------------------------------------------------

// Drives at the top, folders below, read when a node is first expanded.
class ShellTree : public WindowControl {
 public:
  using WindowControl::WindowControl;
  bool TakesFocus() const override { return true; }

  PropertyRead Get(std::string_view property) override {
    // The selected node's path, or an empty string when nothing is selected.
    if (EqualsNoCase(property, "Path")) return PropertyRead::Of(PathOf(TreeView_GetSelection(hwnd_)));
    return WindowControl::Get(property);
  }

  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "Path")) {
      // A missing folder is refused. The value gets a trailing separator so it compares with the
      // stored node paths.
      if (!win32::FolderExists(std::string(value))) return false;
      Reveal(WithTrailingBackslash(value));
      return true;
    }
    if (EqualsNoCase(property, "HideSelection")) {
      bool hide = true;
      // A value that is not a boolean is refused. The stored value is the normalized form of the
      // parsed one.
      if (!ParseEditorBool(value, hide)) return false;
      Control::Set(property, EditorBool(hide));
      LONG style = ::GetWindowLongA(hwnd_, GWL_STYLE);
      ::SetWindowLongA(hwnd_, GWL_STYLE, hide ? style & ~TVS_SHOWSELALWAYS : style | TVS_SHOWSELALWAYS);
      return true;
    }
    return WindowControl::Set(property, value);
  }

  bool OnNotify(NMHDR* header, LRESULT& result) override {
    // Both the ANSI and wide forms of the code are accepted. Only the action and the item handle
    // are read, and their layout does not depend on the string form.
    if (header->code == TVN_ITEMEXPANDINGA || header->code == TVN_ITEMEXPANDINGW) {
      auto* view = reinterpret_cast<NMTREEVIEWA*>(header);
      // Only expanding reads folders; collapsing leaves the children in place. A result of 0 lets
      // the expansion go ahead.
      if (view->action == TVE_EXPAND) Populate(view->itemNew.hItem);
      result = 0;
      return true;
    }
    if (header->code == TVN_SELCHANGEDA || header->code == TVN_SELCHANGEDW) {
      // Every selection change fires OnChange; readers then get the new folder through Path.
      Fire("OnChange");
      result = 0;
      return true;
    }
    return false;
  }

 protected:
  bool TextIsWindowText() const override { return false; }
  bool UsesWindowColor() const override { return true; }

  HWND CreateHandle(const RECT& bounds) override {
    hwnd_ = MakeWindow(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, WS_EX_CLIENTEDGE, bounds);
    // Each drive becomes a top-level node labelled like "C:", whose path is the full root "C:\".
    for (const std::string& root : Drives()) Insert(TVI_ROOT, root.substr(0, 2), root);
    return hwnd_;
  }

 private:
  // The node's lParam is its index into paths_, which is how PathOf finds the folder again.
  HTREEITEM Insert(HTREEITEM parent, const std::string& text, const std::string& path) {
    paths_.push_back(path);
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    // The text is copied because the item structure takes a non-const string pointer.
    std::string copy = text;
    insert.item.pszText = copy.data();
    insert.item.lParam = static_cast<LPARAM>(paths_.size() - 1);
    insert.item.cChildren = 1;  // shown expandable until it is read
    return reinterpret_cast<HTREEITEM>(::SendMessageA(hwnd_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  }

  // A null item gives an empty path, and so does an index outside paths_.
  std::string PathOf(HTREEITEM item) {
    if (!item) return {};
    TVITEMA data = {};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    TreeView_GetItem(hwnd_, &data);
    size_t index = static_cast<size_t>(data.lParam);
    return index < paths_.size() ? paths_[index] : std::string();
  }

  void Populate(HTREEITEM item) {
    // A node that already has children is not read again, so each folder is listed at most once.
    if (TreeView_GetChild(hwnd_, item)) return;
    std::string folder = PathOf(item);
    // The critical-error box is suppressed while reading, for drives without media.
    UINT old = ::SetErrorMode(SEM_FAILCRITICALERRORS);
    std::vector<Entry> entries = ListFolder(folder, {}, true, false);
    ::SetErrorMode(old);
    for (const Entry& entry : entries) Insert(item, entry.name, folder + entry.name + "\\");
    // An empty folder has its expand button removed by setting its child count to 0.
    if (entries.empty()) {
      TVITEMA data = {};
      data.mask = TVIF_CHILDREN;
      data.hItem = item;
      data.cChildren = 0;
      TreeView_SetItem(hwnd_, &data);
    }
  }

  // Walks down one level at a time. At each level it takes the first sibling whose path is a
  // prefix of the target, ignoring case, then reads and expands that node. For "C:\a\b\" that runs
  // "C:\", then "C:\a\", then "C:\a\b\". Every stored path ends in a separator, so a prefix always
  // matches whole folder names. If some level has no match, the deepest node found so far is
  // selected.
  void Reveal(const std::string& path) {
    HTREEITEM level = TreeView_GetRoot(hwnd_);
    HTREEITEM found = nullptr;
    while (level) {
      HTREEITEM match = nullptr;
      for (HTREEITEM item = level; item; item = TreeView_GetNextSibling(hwnd_, item)) {
        std::string at = PathOf(item);
        if (StartsWithNoCase(path, at)) {
          match = item;
          break;
        }
      }
      if (!match) break;
      found = match;
      if (EqualsNoCase(PathOf(match), path)) break;
      Populate(match);
      TreeView_Expand(hwnd_, match, TVE_EXPAND);
      level = TreeView_GetChild(hwnd_, match);
    }
    if (found) {
      TreeView_SelectItem(hwnd_, found);
      TreeView_EnsureVisible(hwnd_, found);
    }
  }

  // Grows only; a node's lParam indexes it.
  std::vector<std::string> paths_;
};

// The contents of one folder; opening a folder moves into it.
class ShellList : public WindowControl {
 public:
  using WindowControl::WindowControl;
  bool TakesFocus() const override { return true; }

  PropertyRead Get(std::string_view property) override {
    // Path keeps its trailing separator.
    if (EqualsNoCase(property, "Path")) return PropertyRead::Of(folder_);
    if (EqualsNoCase(property, "SelectedPath")) {
      int index = ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED);
      if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return PropertyRead::Of("");
      // SelectedPath is the folder plus the selected entry's name, with no trailing separator,
      // even for a folder.
      return PropertyRead::Of(folder_ + entries_[static_cast<size_t>(index)].name);
    }
    return WindowControl::Get(property);
  }

  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "Path")) {
      if (!win32::FolderExists(std::string(value))) return false;
      Browse(std::string(value));
      return true;
    }
    // Both values are stored first. The window style changes only when the window exists.
    if (EqualsNoCase(property, "HideSelection") || EqualsNoCase(property, "DoubleBuffered")) {
      Control::Set(property, value);
      if (EqualsNoCase(property, "HideSelection") && hwnd_) {
        LONG style = ::GetWindowLongA(hwnd_, GWL_STYLE);
        ::SetWindowLongA(hwnd_, GWL_STYLE,
                         EqualsNoCase(value, "False") ? style | LVS_SHOWSELALWAYS : style & ~LVS_SHOWSELALWAYS);
      }
      // DoubleBuffered is only ever switched on; a value other than "True" leaves the current
      // style as it is.
      if (EqualsNoCase(property, "DoubleBuffered") && hwnd_ && EqualsNoCase(value, "True"))
        ListView_SetExtendedListViewStyleEx(hwnd_, LVS_EX_DOUBLEBUFFER, LVS_EX_DOUBLEBUFFER);
      return true;
    }
    return WindowControl::Set(property, value);
  }

  bool OnNotify(NMHDR* header, LRESULT& result) override {
    // Every item change fires OnChange. The event also tells whether the item's state was among
    // the things that changed.
    if (header->code == LVN_ITEMCHANGED) {
      auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      EventInfo info;
      info.stateChanged = (change->uChanged & LVIF_STATE) != 0;
      Fire("OnChange", info);
      result = 0;
      return true;
    }
    if (header->code == NM_DBLCLK) {
      int index = ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED);
      // Only a selected folder is entered on a double-click; double-clicking a file changes
      // nothing.
      if (index >= 0 && static_cast<size_t>(index) < entries_.size() && entries_[static_cast<size_t>(index)].folder)
        Browse(folder_ + entries_[static_cast<size_t>(index)].name);
      result = 0;
      return true;
    }
    return false;
  }

 protected:
  bool TextIsWindowText() const override { return false; }
  bool UsesWindowColor() const override { return true; }

  HWND CreateHandle(const RECT& bounds) override {
    // The list view is created in list mode with single selection, and it starts in the current
    // directory.
    hwnd_ = MakeWindow(WC_LISTVIEWA, LVS_LIST | LVS_SINGLESEL, WS_EX_CLIENTEDGE, bounds);
    folder_ = WithTrailingBackslash(CurrentFolder());
    Fill();
    return hwnd_;
  }

 private:
  // OnFolderChanged fires only when the folder differs from before, ignoring case.
  void Browse(const std::string& folder) {
    std::string before = folder_;
    folder_ = WithTrailingBackslash(folder);
    Fill();
    if (!EqualsNoCase(before, folder_)) Fire("OnFolderChanged");
  }

  void Fill() {
    if (!hwnd_) return;
    ListView_DeleteAllItems(hwnd_);
    // Items are inserted at index i in entries_ order, so a list index maps straight to an entry.
    entries_ = ListFolder(folder_, {}, true, true);
    for (size_t i = 0; i < entries_.size(); ++i) {
      // Folders are shown in brackets, for example "[Docs]". The copy is needed because the item
      // structure takes a non-const pointer.
      std::string text = entries_[i].folder ? "[" + entries_[i].name + "]" : entries_[i].name;
      LVITEMA item = {};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(i);
      item.pszText = text.data();
      ::SendMessageA(hwnd_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
  }

  std::string folder_;
  std::vector<Entry> entries_;
};

}  // namespace

// Each known class name maps to its control. Any other name produces the shell combo.
std::unique_ptr<WindowControl> MakeFolderControl(const std::string& cls, const std::string& name, ControlHost& host) {
  if (cls == "TFileListBox") return std::make_unique<FileListBox>(cls, name, host);
  if (cls == "TDirectoryListBox") return std::make_unique<DirectoryListBox>(cls, name, host);
  if (cls == "TDriveComboBox") return std::make_unique<DriveComboBox>(cls, name, host);
  if (cls == "TFilterComboBox") return std::make_unique<FilterComboBox>(cls, name, host);
  if (cls == "TPTShellTree") return std::make_unique<ShellTree>(cls, name, host);
  if (cls == "TPTShellList") return std::make_unique<ShellList>(cls, name, host);
  return std::make_unique<ShellCombo>(cls, name, host);
}

}  // namespace qm::ui
