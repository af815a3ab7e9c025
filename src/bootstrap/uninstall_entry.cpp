/*
 * Writes and deletes a product's registry entries through the EntryRegistry interface.
 * RegisterProduct writes the product-code entry, the title-named uninstall entry and the cache
 * registration. UnregisterProduct deletes those under both roots, then prunes the emptied parents
 * of the cache key. Any name IsProductKeyName rejects is traced and skipped. Write failures become
 * ScriptErrors via EntryWriter, so a failure stops registration with earlier values already
 * written.
 */
#include "bootstrap/uninstall_entry.h"

#include "bootstrap/cache_registration.h"
#include "script/script_error.h"
#include "script/text.h"
#include "script/trace_log.h"

namespace qm {

namespace {

using Root = EntryRegistry::Root;

void TraceSkipped(const std::string& what, const std::string& name) {
  Trace().Write("      < " + what + " skipped: no key can be named \"" + name + "\" >");
}

// The program path as a command line takes it: in double quotes, so that a
// folder with blanks is not split.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Binds one root and key, so each value write is one call, and turns any failed write into a
// ScriptError naming the value and key.
class EntryWriter {
 public:
  EntryWriter(EntryRegistry& registry, Root root, std::string key) : registry_(registry), root_(root), key_(std::move(key)) {}
  void String(const std::string& name, const std::string& value) {
    if (!registry_.WriteString(root_, key_, name, value)) Fail(name);
  }
  void Dword(const std::string& name, uint32_t value) {
    if (!registry_.WriteDword(root_, key_, name, value)) Fail(name);
  }

 private:
  [[noreturn]] void Fail(const std::string& name) {
    throw ScriptError("Failed to write the registry value \"" + name + "\" of \"" + key_ + "\"");
  }
  EntryRegistry& registry_;
  Root root_;
  std::string key_;
};

}  // namespace

bool IsProductKeyName(const std::string& name) {
  // Example: "My App" passes, while "  " (blanks or tabs only) and "A\B" fail.
  return name.find_first_not_of(" \t") != std::string::npos && name.find('\\') == std::string::npos;
}

VersionPartResult VersionPart(const std::string& text) {
  size_t dot = text.find('.');
  std::string head = dot == std::string::npos ? text : text.substr(0, dot);
  VersionPartResult result;
  result.rest = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  // A leading dot, as in ".4", gives 0 with rest "4" and no trace line.
  if (head.empty()) return result;
  std::optional<int64_t> number = ParseInt64(head);
  // Example: "v2.3" has head "v2", which is not a number, so it reads 0 and rest stays "3". Values
  // above 32 bits also read 0.
  if (!number || *number < 0 || *number > UINT32_MAX) {
    // A version such as "v2" must not cost the product its entry.
    Trace().Write("      < version part \"" + head + "\" is not a number: 0 >");
    return result;
  }
  result.number = static_cast<uint32_t>(*number);
  return result;
}

void RegisterProduct(EntryRegistry& registry, Root root, const ProductEntry& e, bool windows2000OrLater) {
  std::string program = e.cacheFolder + e.programName;
  bool codeUsable = IsProductKeyName(e.productCode);
  // This entry runs only on Windows 2000 and later. Its UninstallString points at baseName +
  // ".exe" in the cache folder, not at programName.
  if (windows2000OrLater && codeUsable)
    EntryWriter(registry, root, kUninstallKeyBase + e.productCode)
        .String("UninstallString", Quoted(e.cacheFolder + e.baseName + ".exe"));
  else if (windows2000OrLater)
    TraceSkipped("product code entry", e.productCode);

  // Example: "3.10.2" gives major 3, then minor 10 from the rest "10.2".
  VersionPartResult major = VersionPart(e.version);
  VersionPartResult minor = VersionPart(major.rest);
  if (IsProductKeyName(e.title)) {
    EntryWriter entry(registry, root, kUninstallKeyBase + e.title);
    entry.String("DisplayIcon", program);
    entry.String("DisplayName", e.title);
    // The command-line switches make the setup program run as a removal rather than a
    // modification.
    entry.String("UninstallString", Quoted(program) + " REMOVE=TRUE MODIFY=FALSE");
    entry.String("ModifyPath", Quoted(program));
    entry.String("Publisher", e.publisher);
    entry.String("Contact", e.contact);
    entry.String("HelpLink", e.helpLink);
    entry.String("URLUpdateInfo", e.updateLink);
    entry.String("Comments", e.comments);
    entry.String("DisplayVersion", e.version);
    entry.Dword("VersionMajor", major.number);
    entry.Dword("VersionMinor", minor.number);
    entry.String("InstallLocation", e.installLocation);
  } else {
    TraceSkipped("uninstall entry", e.title);
  }

  // Without a usable product code there is no cache key to write, so the function ends here; the
  // uninstall entry above may already be written.
  if (!codeUsable) {
    TraceSkipped("cache registration", e.productCode);
    return;
  }
  EntryWriter cache(registry, root, kIdentCacheKey + e.productCode);
  cache.Dword("VersionMajor", major.number);
  cache.Dword("VersionMinor", minor.number);
  // An empty value name writes the key's default value.
  cache.String("", e.cacheFolder);
}

void UnregisterProduct(EntryRegistry& registry, const std::string& title, const std::string& productCode,
                       bool nativeInstall) {
  // Deletion covers both roots whichever one registration used, and a missing key is no failure.
  const Root roots[] = {Root::LocalMachine, Root::CurrentUser};
  if (IsProductKeyName(title)) {
    for (Root root : roots) registry.DeleteKeyTree(root, kUninstallKeyBase + title);
  } else {
    TraceSkipped("removal of the uninstall entry", title);
  }
  if (!IsProductKeyName(productCode)) {
    TraceSkipped("removal of the cache registration", productCode);
    return;
  }
  // This entry is deleted only when nativeInstall is true.
  if (nativeInstall)
    for (Root root : roots) registry.DeleteKeyTree(root, kUninstallKeyBase + productCode);
  for (Root root : roots) {
    // Afterwards the loop climbs one level at a time while a backslash remains, deleting each key
    // only if empty. For "A\B\C" it tries "A\B\C", then "A\B", and stops before "A".
    registry.DeleteKeyTree(root, kIdentCacheKey + productCode);
    // The registrations' parents are this engine's own; another product's
    // registration (or anything else put there) keeps them.
    for (std::string parent = WithoutTrailingBackslash(kIdentCacheKey); parent.find('\\') != std::string::npos;
         parent = WithoutTrailingBackslash(ExtractFileDir(parent)))
      registry.DeleteKeyIfEmpty(root, parent);
  }
}

}  // namespace qm
