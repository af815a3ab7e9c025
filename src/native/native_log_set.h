// The native engine's undo logs: four text files that share one base path, one
// undo record per line. This file knows where they live and whether a product
// was installed by the native engine; taking and replaying records comes with
// the native engine itself.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qm {

class EngineHost;
class TVariableManager;

// The four files of a log set: base path + each suffix.
inline constexpr std::array<std::string_view, 4> kNativeLogSuffixes = {
    ".native.elements.log", ".native.data.log", ".native.weight.log", ".native.bitness.log"};

// True when all four files exist at the base. A partial set does not count.
bool NativeLogSetPresent(EngineHost& host, const std::string& base);

// Whether a base path can take the logs: it has a folder part, and either all four
// files exist there or none does and all four could be created empty. A partial
// set is refused: it would pair records of different runs line by line.
bool PrepareNativeLogSet(EngineHost& host, const std::string& base);

// The log base in force: NATIVE_LOGGING when it names a complete log set in an
// existing folder; otherwise the product's logs in its installer cache folder,
// cache base + REVISIONCODE + "\" + PRODUCTCODE.
std::string NativeLogBase(const TVariableManager& vars, EngineHost& host, const std::string& cacheBase);

// Whether the native engine installed this product: a complete log set at the
// log base, and a cache folder registered for the product (machine first, then
// user) whose last folder name is exactly REVISIONCODE.
bool InstalledNatively(const TVariableManager& vars, EngineHost& host, const std::string& cacheBase);

// The cache folder registered for the product when it is another revision's and
// holds that revision's native logs (folder + PRODUCTCODE); empty otherwise. A
// script uninstalls the older revision through these logs.
std::string OlderRevisionLogFolder(const TVariableManager& vars, EngineHost& host);

}  // namespace qm
