// The installer cache: the per-product folder that keeps a copy of the setup and its
// data file for later maintenance runs. This file finds its base folder, places the
// data file and does the cache work that ends a run.
#pragma once

#include <string>

#include "bootstrap/cache_registration.h"

namespace qm {

class TVariableManager;

// The base folder of the installer cache, with a trailing backslash: OVERRIDECACHE
// when set; else the parent of the folder registered for the product when that folder
// is named after the revision code; else the common (all users) or local application
// data folder.
std::string CacheBase(const TVariableManager& vars, const std::string& productCode, const std::string& revisionCode,
                      bool allUsers);

// A product's cache folder: cache base + revision code + "\". Empty when there is no
// revision code: the base is shared by every product and must never be taken for one
// product's cache (it would be hidden and written into).
std::string InstallerCacheFolder(const std::string& cacheBase, const std::string& revisionCode);

// The data file in a cache folder: folder + base name of the MSI path + ".dat".
std::string DataFilePath(const std::string& cacheFolder, const std::string& msiPath);

// Deletes every sub-folder of the cache folder except "OFFLINE": the cached sources
// a setup built not to keep them leaves behind. Failures are ignored.
void PruneCachedSources(const std::string& cacheFolder);

// Marks the cache folder hidden and applies the compression setting to it; nothing
// when it does not exist.
void PrepareCacheFolder(const std::string& cacheFolder, bool compress);

// Creates the folder of a file to be written into the cache (with its parents) and
// applies the compression setting to it. Fails with a ScriptError naming the folder.
void CreateCacheFileFolder(const std::string& filePath, bool compress);

// The short (8.3) form of a folder, or the folder as it is when it has none (it does
// not exist, or the file system keeps no short names).
std::string ShortFolderName(const std::string& folder);

}  // namespace qm
