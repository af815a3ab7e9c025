/*
 * Does the installer-cache part of closing an Apply Changes step, with every file and registry
 * action going through CacheClosingPlatform. CloseApplyChanges works out the base and revision
 * folder and handles the "__ad" folder for non-native runs. It then either caches and registers
 * the product (on install, or when neither install nor uninstall is requested) or removes the
 * cache and unregisters the product. Caching and Removal set the session's cacheWritten and
 * cacheRemoved flags, which EngineServices::WriteCacheData later reads.
 */
#include "bootstrap/installer_cache_close.h"

#include "script/compiled_script.h"
#include "script/session.h"
#include "script/text.h"
#include "script/trace_log.h"
#include "script/variables.h"

namespace qm {

namespace {

// Created when a non-native close neither installs nor uninstalls; otherwise removed when it is
// empty.
constexpr const char* kReapplyFolder = "__ad";

// Paths worked out once per close and shared by Caching, Removal and Register.
struct Places {
  std::string base;    // B, with a trailing backslash
  std::string folder;  // C = B + REVISIONCODE + "\"
  std::string baseName, programName;
};

// Every line, the last included, ends in CRLF; an empty list gives an empty text, so the file is
// still written, just empty.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void Caching(TVariableManager& vars, Session& session, const CompiledScript& script, CacheClosingPlatform& platform,
             const CloseRequest& request, const Places& at) {
  const std::string& c = at.folder;
  bool compress = IsTrue(vars.Get("KUVO_COMPRESS_INSTALLER_CACHE"));
  platform.CreateFolder(c);
  platform.ApplyCompression(c, compress);
  std::string productCode = vars.Get("PRODUCTCODE");
  // Layout-2 setups leave an empty marker file named after the product code; Removal deletes the
  // same marker.
  if (script.layout == 2 && IsCacheFolderName(productCode)) platform.WriteTextFile(c + productCode, "");

  const std::string& from = session.programFolder;
  // With programFolder "C:\Setup\" and baseName "app", the package is "C:\Setup\app.msi" unless a
  // new instance package was given.
  std::string package = request.newInstancePackage.empty() ? from + at.baseName + ".msi" : request.newInstancePackage;
  const std::pair<std::string, std::string> copies[] = {
      {session.programPath, at.programName}, {package, at.baseName + ".msi"}, {from + at.baseName + ".res", at.baseName + ".res"},
      {from + "zyr.lib", "zyr.lib"},          {from + "setup.bmp", "setup.bmp"},
  };
  // A source that does not exist is skipped without an error, so the cache holds only the files
  // that were present.
  for (const auto& [source, name] : copies) {
    // A maintenance run started from the cache is its own source.
    if (EqualsNoCase(source, c + name) || !platform.FileExists(source)) continue;
    platform.CopyOver(source, c + name);
  }

  // The data file and both lists are rewritten on every caching pass, even when the lists are
  // empty.
  platform.WriteDataFile(c + at.baseName + ".dat");
  platform.WriteTextFile(c + at.baseName + ".par", JoinLines(platform.ParameterList()));
  platform.WriteTextFile(c + at.baseName + ".lnk", JoinLines(platform.ShortcutList()));
  // Only a native-engine close pins the shortcuts and flushes the native logs.
  if (request.nativeEngine) {
    platform.PinShortcuts();
    platform.FlushNativeLogs();
  }
  // The .lan file follows LANGUAGE; an empty value removes any old file rather than leaving it in
  // place.
  std::string language = vars.Get("LANGUAGE");
  if (!language.empty())
    platform.WriteTextFile(c + at.baseName + ".lan", language + "\r\n");
  else
    platform.RemoveFile(c + at.baseName + ".lan");
  // Setting written and clearing removed lets a later WriteCacheData in the same run go ahead.
  session.cacheWritten = true;
  session.cacheRemoved = false;
}

// A cache folder that cannot go now (the setup removing the product runs from
// it) is renamed beside it and goes at the next restart, all of it.
void RemoveAtRestart(CacheClosingPlatform& platform, const Places& at) {
  std::string folder = WithoutTrailingBackslash(at.folder);
  // Tries "~0", "~1" and so on beside the cache until a name is free. For example, if "~0" exists,
  // the folder becomes base + "~1". A failed rename keeps the original folder as the one to
  // delete.
  for (int n = 0;; ++n) {
    std::string aside = at.base + "~" + std::to_string(n);
    if (platform.FolderExists(aside)) continue;
    if (platform.RenameFolder(folder, aside)) folder = aside;
    break;
  }
  // The entries are scheduled before the folder that holds them.
  for (const std::string& entry : platform.EntriesBelow(folder)) platform.DeleteAtRestart(entry);
  platform.DeleteAtRestart(folder);
  Trace().Write("      < installer cache removed at the next restart: " + folder + " >");
}

void Removal(TVariableManager& vars, Session& session, const CompiledScript& script, CacheClosingPlatform& platform,
             const CloseRequest& request, const Places& at) {
  // SAVEDATA set to TRUE keeps the whole cache, and so does a native MODIFY run.
  if (EqualsNoCase(vars.Get("SAVEDATA"), "TRUE")) return;
  if (EqualsNoCase(vars.Get("MODIFY"), "TRUE") && request.nativeEngine) return;
  // The logs of a native install are set aside before the tree goes. They are put back afterwards
  // unless this is a native close with NATIVE_LOGGING empty.
  bool kept = platform.InstalledNatively();
  if (kept) platform.KeepNativeLogs();
  std::string productCode = vars.Get("PRODUCTCODE");
  if (script.layout == 2 && IsCacheFolderName(productCode)) platform.RemoveFile(at.folder + productCode);
  platform.DeleteTree(at.folder);
  // DeleteTree reports nothing, so a folder still present afterwards falls back to removal at the
  // next restart.
  if (platform.FolderExists(at.folder)) RemoveAtRestart(platform, at);
  session.cacheRemoved = true;
  if (kept && !(request.nativeEngine && vars.Get("NATIVE_LOGGING").empty())) platform.RestoreNativeLogs();
}

void Register(TVariableManager& vars, const CompiledScript& script, CacheClosingPlatform& platform, const Places& at) {
  platform.WriteTags();
  bool allUsers = IsTrue(vars.Get("ALLUSERS"));
  // Windows 9x always registers under the local machine, as do all-users runs.
  EntryRegistry::Root root =
      allUsers || platform.Windows9x() ? EntryRegistry::Root::LocalMachine : EntryRegistry::Root::CurrentUser;
  ProductEntry entry;
  entry.title = vars.Get("TITLE");
  entry.productCode = vars.Get("PRODUCTCODE");
  entry.cacheFolder = at.folder;
  entry.programName = at.programName;
  entry.baseName = at.baseName;
  entry.publisher = script.publisher;
  entry.contact = script.contact;
  entry.helpLink = script.helpLink;
  entry.updateLink = script.updateLink;
  entry.comments = script.comments;
  entry.version = script.version;
  entry.installLocation = vars.ExpandPath(vars.Get("TARGETDIR"));
  // The last argument is true from major version 5 onward.
  RegisterProduct(platform, root, entry, platform.MajorVersion() >= 5);
  // instance.dat holds three CRLF-ended lines: product code, revision code, title.
  platform.WriteTextFile(at.folder + "instance.dat", entry.productCode + "\r\n" + vars.Get("REVISIONCODE") + "\r\n" +
                                                         entry.title + "\r\n");
}

}  // namespace

bool IsCacheFolderName(const std::string& name) {
  // Beyond the product-key rule, "/", ":" and the dot names are rejected, so the name can serve as
  // a single folder name.
  return IsProductKeyName(name) && name.find_first_of("/:") == std::string::npos && name != "." && name != "..";
}

void CloseApplyChanges(TVariableManager& vars, Session& session, const CompiledScript& script,
                       CacheClosingPlatform& platform, const CloseRequest& request) {
  Places at;
  std::string base = platform.CacheBase(IsTrue(vars.Get("ALLUSERS")));
  std::string revision = vars.Get("REVISIONCODE");
  at.programName = ExtractFileName(session.programPath);
  at.baseName = session.baseName;
  // With no base or an unusable revision code, nothing is created or cached; only an uninstall
  // still removes the tags and the product entry.
  if (base.empty() || !IsCacheFolderName(revision)) {
    Trace().Write("      < installer cache skipped: no cache folder can be named \"" + revision + "\" >");
    // The registrations name the product, not its cache: a removal still takes
    // them away.
    if (request.uninstall) {
      platform.RemoveTags();
      UnregisterProduct(platform, vars.Get("TITLE"), vars.Get("PRODUCTCODE"), request.nativeEngine);
    }
    return;
  }
  at.base = WithTrailingBackslash(base);
  at.folder = at.base + revision + "\\";

  // A close that neither installs nor uninstalls is handled like an install below.
  bool neither = !request.install && !request.uninstall;
  if (!request.nativeEngine) {
    std::string reapply = at.folder + kReapplyFolder;
    if (neither) {
      platform.CreateFolder(reapply);
      platform.ApplyCompression(reapply, IsTrue(vars.Get("KUVO_COMPRESS_INSTALLER_CACHE")));
    } else {
      platform.RemoveEmptyFolder(reapply);
    }
  }
  if (request.install || neither) {
    Caching(vars, session, script, platform, request, at);
    Register(vars, script, platform, at);
    return;
  }
  // Reached only for an uninstall without an install.
  Removal(vars, session, script, platform, request, at);
  platform.RemoveTags();
  UnregisterProduct(platform, vars.Get("TITLE"), vars.Get("PRODUCTCODE"), request.nativeEngine);
}

}  // namespace qm
