/*
 * Shows the shell's folder picker owned by a window and converts the chosen item list into a
 * file-system path.
 */
#include "win32/folder_browser.h"

#include <shlobj.h>

namespace qm::win32 {

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& text) {
  BROWSEINFOA info = {};
  info.hwndOwner = owner;
  info.lpszTitle = text.empty() ? nullptr : text.c_str();
  // Only file-system folders can be picked, so the item list converts to a path below.
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE list = ::SHBrowseForFolderA(&info);
  if (!list) return std::nullopt;
  char path[MAX_PATH] = {};
  bool ok = ::SHGetPathFromIDListA(list, path) != FALSE;
  ::CoTaskMemFree(list);
  if (!ok || !path[0]) return std::nullopt;
  return std::string(path);
}

}  // namespace qm::win32
