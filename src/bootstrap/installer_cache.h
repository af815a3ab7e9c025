// The installer cache: the per-product folder that keeps a copy of the setup and its
// data file for later maintenance runs. This file finds its base folder.
#pragma once

#include <string>

namespace qm {

class TVariableManager;

// Registry key under which a product's cache folder is registered (+ product code).
inline constexpr const char* kIdentCacheKey = "SOFTWARE\\Tavroluna\\Quillmere\\Ident.Cache\\";

// The base folder of the installer cache, with a trailing backslash: OVERRIDECACHE
// when set; else the parent of the folder registered for the product when that folder
// is named after the revision code; else the common (all users) or local application
// data folder.
std::string CacheBase(const TVariableManager& vars, const std::string& productCode, const std::string& revisionCode,
                      bool allUsers);

}  // namespace qm
