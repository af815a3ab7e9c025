/*
 * Locates and checks the native engine's four-file undo log sets: whether a complete set exists,
 * preparing a base for new logs, choosing the log base from NATIVE_LOGGING or the installer cache,
 * and telling whether this or an older revision of the product left native logs.
 */
#include "native/native_log_set.h"

#include "bootstrap/cache_registration.h"
#include "script/engine_host.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm {

bool NativeLogSetPresent(EngineHost& host, const std::string& base) {
  // An empty base never counts, so an unset path cannot match files named by their suffix alone.
  if (base.empty()) return false;
  for (std::string_view suffix : kNativeLogSuffixes)
    if (!host.FileExists(base + std::string(suffix))) return false;
  return true;
}

bool PrepareNativeLogSet(EngineHost& host, const std::string& base) {
  if (ExtractFileDir(base).empty() || ExtractFileName(base).empty()) return false;
  size_t present = 0;
  for (std::string_view suffix : kNativeLogSuffixes)
    if (host.FileExists(base + std::string(suffix))) ++present;
  // A complete set is reused as it is; a partial one is refused without being touched, so two of
  // four present returns false.
  if (present == kNativeLogSuffixes.size()) return true;
  if (present != 0) return false;
  for (size_t i = 0; i < kNativeLogSuffixes.size(); ++i) {
    if (host.CreateEmptyFile(base + std::string(kNativeLogSuffixes[i]))) continue;
    // Leave no partial set behind.
    for (size_t j = 0; j < i; ++j) host.RemoveFile(base + std::string(kNativeLogSuffixes[j]));
    return false;
  }
  return true;
}

std::string NativeLogBase(const TVariableManager& vars, EngineHost& host, const std::string& cacheBase) {
  std::string logging = vars.Get("NATIVE_LOGGING");
  // Any value other than empty or FALSE (in any case) is tried as a base, and falls back to the
  // cache path when its folder or any of the four files is missing.
  if (!logging.empty() && !EqualsNoCase(logging, "FALSE")) {
    std::string folder = ExtractFileDir(logging);
    if (!folder.empty() && host.FolderExists(folder) && NativeLogSetPresent(host, logging)) return logging;
  }
  return WithTrailingBackslash(cacheBase) + vars.Get("REVISIONCODE") + "\\" + vars.Get("PRODUCTCODE");
}

bool InstalledNatively(const TVariableManager& vars, EngineHost& host, const std::string& cacheBase) {
  const std::string revisionCode = vars.Get("REVISIONCODE");
  if (revisionCode.empty() || !NativeLogSetPresent(host, NativeLogBase(vars, host, cacheBase))) return false;
  std::string registered = WithoutTrailingBackslash(RegisteredCacheFolder(host, vars.Get("PRODUCTCODE")));
  // The registered folder's last name must equal REVISIONCODE exactly, with the trailing backslash
  // stripped first so the name is not empty.
  return !registered.empty() && ExtractFileName(registered) == revisionCode;
}

std::string OlderRevisionLogFolder(const TVariableManager& vars, EngineHost& host) {
  std::string folder = RegisteredCacheFolder(host, vars.Get("PRODUCTCODE"));
  if (folder.empty() || !host.FolderExists(folder)) return {};
  if (ExtractFileName(WithoutTrailingBackslash(folder)) == vars.Get("REVISIONCODE")) return {};
  return NativeLogSetPresent(host, WithTrailingBackslash(folder) + vars.Get("PRODUCTCODE")) ? folder : std::string();
}

}  // namespace qm
