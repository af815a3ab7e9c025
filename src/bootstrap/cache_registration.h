// Where a product's installer cache folder is registered: the folder a setup
// finds again in later runs (for its cache base) and by which the native
// engine's install is recognised.
#pragma once

#include <string>

namespace qm {

class EngineHost;

// Registry key under which a product's cache folder is registered (+ product code).
inline constexpr const char* kIdentCacheKey = "SOFTWARE\\Tavroluna\\Quillmere\\Ident.Cache\\";

// The cache folder registered for a product: the machine's entry, or the user's
// when the machine has none or it names no existing folder. Empty when neither
// has one.
std::string RegisteredCacheFolder(EngineHost& host, const std::string& productCode);

}  // namespace qm
