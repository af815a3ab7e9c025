/*
 * Works out where the installer cache lives and prepares it on disk. CacheBase tries
 * OVERRIDECACHE, then the folder registered for the product, then the shell's application-data
 * folders. InstallerCacheFolder and DataFilePath build paths under that base. The remaining
 * functions hide, compress, create or prune folders there through Win32 calls.
 */
#include "bootstrap/installer_cache.h"

#include <windows.h>
#include <shlobj.h>

#include "bootstrap/win32_engine_host.h"
#include "script/script_error.h"
#include "script/text.h"
#include "script/variables.h"
#include "win32/files.h"
#include "win32/folder_compression.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace qm {

namespace {

// The cached sources a layout-2 setup keeps even when it is built not to cache them.
constexpr const char* kOfflineFolder = "OFFLINE";

// An empty result means the shell could not report the folder; CacheBase then tries its next
// choice.
std::string ShellFolder(int csidl) {
  char buffer[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
  return buffer;
}

}  // namespace

std::string CacheBase(const TVariableManager& vars, const std::string& productCode, const std::string& revisionCode,
                      bool allUsers) {
  std::string override = vars.Get("OVERRIDECACHE");
  if (!override.empty()) return WithTrailingBackslash(override);

  Win32EngineHost host;
  std::string registered = RegisteredCacheFolder(host, productCode);
  if (!registered.empty()) {
    std::string folder = WithoutTrailingBackslash(registered);
    // Unlike the other name tests in this code, this comparison is case-sensitive, so a registered
    // folder whose name differs from the revision code only in case is not used.
    if (ExtractFileName(folder) == revisionCode) return ExtractFileDir(folder);
  }

  std::string base = allUsers ? ShellFolder(CSIDL_COMMON_APPDATA) : ShellFolder(CSIDL_LOCAL_APPDATA);
  // Only a per-user run falls back to the roaming folder; an all-users run with no common folder
  // goes straight to the desktop-based fallback.
  if (base.empty() && !allUsers) base = ShellFolder(CSIDL_APPDATA);
  if (base.empty()) {
    std::string desktop = WithoutTrailingBackslash(ShellFolder(CSIDL_DESKTOPDIRECTORY));
    base = ExtractFileDir(desktop) + "Application Data\\";
  }
  return WithTrailingBackslash(base);
}

std::string InstallerCacheFolder(const std::string& cacheBase, const std::string& revisionCode) {
  // Either input empty yields an empty folder, which callers must test for before hiding or
  // writing anything.
  if (cacheBase.empty() || revisionCode.empty()) return {};
  return WithTrailingBackslash(cacheBase) + revisionCode + "\\";
}

std::string DataFilePath(const std::string& cacheFolder, const std::string& msiPath) {
  return WithTrailingBackslash(cacheFolder) + ExtractFileBaseName(msiPath) + ".dat";
}

void PruneCachedSources(const std::string& cacheFolder) {
  std::string base = WithTrailingBackslash(cacheFolder);
  std::vector<std::string> doomed;
  {
    WIN32_FIND_DATAA entry;
    win32::FindHandle find(::FindFirstFileA((base + "*").c_str(), &entry));
    if (!find) return;
    do {
      std::string name = entry.cFileName;
      // Only directories are collected: files, "." and ".." stay, and so does OFFLINE, matched
      // without regard to case.
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == "." || name == ".." ||
          EqualsNoCase(name, kOfflineFolder))
        continue;
      doomed.push_back(base + name);
    } while (::FindNextFileA(find.get(), &entry));
  }
  for (const std::string& folder : doomed) win32::DeleteTree(folder, 3);
}

void PrepareCacheFolder(const std::string& cacheFolder, bool compress) {
  std::string folder = WithoutTrailingBackslash(cacheFolder);
  DWORD attributes = ::GetFileAttributesA(folder.c_str());
  // A missing path or a plain file is left untouched.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  ::SetFileAttributesA(folder.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
  win32::ApplyCompression(folder, compress);
}

void CreateCacheFileFolder(const std::string& filePath, bool compress) {
  std::string folder = ExtractFileDir(filePath);
  if (!win32::ForceDirectories(folder))
    throw ScriptError("Failed to create the installer cache folder \"" + folder + "\": " +
                      win32::ErrorText(::GetLastError()));
  win32::ApplyCompression(WithoutTrailingBackslash(folder), compress);
}

std::string ShortFolderName(const std::string& folder) {
  if (folder.empty()) return folder;
  char buffer[MAX_PATH * 2] = {};
  DWORD length = ::GetShortPathNameA(folder.c_str(), buffer, sizeof buffer);
  // Zero means the call failed, and a length at or above the buffer size means the short name did
  // not fit; both return the long form.
  if (length == 0 || length >= sizeof buffer) return folder;
  return buffer;
}

}  // namespace qm
