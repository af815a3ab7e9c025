/*
 * Extracts data resources of the running program and writes each one at most once per run into a
 * lib folder it creates under the support folder. Write holds the lock and returns the path
 * already in written_ when there is one. Otherwise it unpacks the resource, creates the folder on
 * first need and writes the file. The destructor deletes every written file and then the folder.
 */
#include "system/helper_libraries_win32.h"

#include <windows.h>

#include "script/text.h"
#include "system/packed_image.h"
#include "win32/files.h"

namespace qm {

std::string ProgramResource(const char* name) {
  HMODULE module = ::GetModuleHandleA(nullptr);
  // Type 10 is the RCDATA resource type; a missing, unloadable or empty resource, or one that
  // UnpackImage rejects, gives an empty string.
  HRSRC found = ::FindResourceA(module, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return {};
  HGLOBAL loaded = ::LoadResource(module, found);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  DWORD size = ::SizeofResource(module, found);
  if (!data || size == 0) return {};
  return UnpackImage(std::string_view(static_cast<const char*>(data), size)).value_or(std::string());
}

HelperLibraries::~HelperLibraries() {
  for (const auto& [resource, path] : written_) ::DeleteFileA(path.c_str());
  if (!folder_.empty()) ::RemoveDirectoryA(folder_.c_str());
}

std::string HelperLibraries::Folder() const {
  std::lock_guard<std::mutex> hold(lock_);
  return folder_;
}

bool HelperLibraries::MakeFolder(const std::string& supportFolder) {
  // Once a folder exists it is reused for every later library; without a support folder nothing
  // can be written.
  if (!folder_.empty()) return true;
  if (supportFolder.empty()) return false;
  std::string base = WithTrailingBackslash(supportFolder) + "lib";
  // Tries lib1 up to lib999: a name that already exists is skipped, and any other creation error
  // ends the search.
  for (unsigned n = 1; n < 1000; ++n) {
    std::string folder = base + std::to_string(n);
    // Only a folder this call creates will do.
    if (::CreateDirectoryA(folder.c_str(), nullptr)) {
      folder_ = folder + "\\";
      return true;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

std::string HelperLibraries::Write(const std::string& supportFolder, const char* resource,
                                   const std::string& fileName) {
  std::lock_guard<std::mutex> hold(lock_);
  auto known = written_.find(resource);
  if (known != written_.end()) return known->second;
  std::string data = ProgramResource(resource);
  if (data.empty() || !MakeFolder(supportFolder)) return {};
  std::string path = folder_ + fileName;
  // A failed write leaves nothing in written_, so a later call for the same resource tries again
  // in the same folder.
  if (!win32::CreateNewFile(path, data)) return {};
  written_[resource] = path;
  return path;
}

}  // namespace qm
