/*
 * Works out which dialog designs a built setup will load and where each one comes from.
 * DialogsUsed collects the distinct names of enabled "Display Dialog" commands after expanding
 * compiler variables. ResolveDialogs looks each name up first among the support folder's entries,
 * then in the standard folder, which it lists at most once. Support designs are reported by entry,
 * standard designs are added with their rules files, and any other dialog becomes a warning rather
 * than an error.
 */
#include "builder/standard_dialogs.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "script/compiled_script.h"
#include "script/text.h"

namespace fs = std::filesystem;

namespace qm::builder {

namespace {

// The engine forms the design path as support folder + name + ".dfm", so a name
// may reach into a sub-folder with "\" (or "/").
std::string EntryOf(std::string name) {
  // Only backslashes are rewritten, so "sub\page" and "sub/page" both give the entry "sub/page";
  // letter case stays as written.
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// A name with a separator or a drive colon reaches beyond the standard folder's top level, so it
// can never name a standard page.
bool IsPlainName(const std::string& name) { return name.find_first_of("\\/:") == std::string::npos; }

// Standard pages by lower-cased design file name.
std::map<std::string, fs::path> StandardDesigns(const fs::path& folder) {
  std::map<std::string, fs::path> designs;
  std::error_code ec;
  // An error opening or advancing the listing ends the loop quietly, keeping what was found; keys
  // are lower-cased so lookups ignore case.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() == ".dfm" && fs::is_regular_file(path)) designs[ToLower(path.filename().string())] = path;
  }
  return designs;
}

}  // namespace

std::vector<DialogUse> DialogsUsed(const SetupSource& source) {
  // The engine expands compiler variables ("#NAME#") in every parameter it reads.
  qm::CompiledScript variables;
  for (const CompilerVariable& v : source.compilerVariables) {
    variables.compilerVariables.push_back(v.name);
    variables.compilerVariables.push_back(v.value);
  }
  std::vector<DialogUse> used;
  std::set<std::string> seen;
  for (const Command& c : source.commands) {
    if (c.name != "Display Dialog" || c.disabled || c.parameters.empty()) continue;
    std::string name = variables.ExpandCompilerVariables(c.parameters[0]);
    // An empty name is refused by the engine's check of the script before anything loads.
    if (name.empty() || !seen.insert(ToLower(name)).second) continue;
    used.push_back({std::move(name), c.pos});
  }
  return used;
}

DialogResources ResolveDialogs(const SetupSource& source, const std::vector<std::string>& supportEntries,
                               bool useStandard, const fs::path& standardFolder) {
  std::map<std::string, std::string> support;  // lower-cased entry -> entry
  for (const std::string& entry : supportEntries) support.emplace(ToLower(entry), entry);

  DialogResources out;
  std::map<std::string, fs::path> standard;
  // The standard folder is listed only when first needed, so a setup whose designs all come from
  // the support folder never needs it to exist.
  bool standardRead = false;
  for (const DialogUse& dialog : DialogsUsed(source)) {
    const std::string design = EntryOf(dialog.name) + ".dfm";
    const std::string rules = design + ".zyrf";
    if (auto found = support.find(ToLower(design)); found != support.end()) {
      out.supportDesigns.push_back(found->second);
      // The rules entry is the design entry plus ".zyrf", e.g. "sub/page.dfm.zyrf", looked up
      // ignoring case.
      if (!support.count(ToLower(rules)))
        out.warnings.push_back({dialog.pos, "design \"" + design + "\" has no rules file \"" + rules +
                                                "\" in the support folder; the setup will stop when it starts"});
      continue;
    }
    if (useStandard && IsPlainName(dialog.name)) {
      if (!standardRead) {
        std::error_code ec;
        if (!fs::is_directory(standardFolder, ec))
          throw BuildError("the standard dialogs folder \"" + standardFolder.string() +
                           "\" does not exist (give it with --dialogs, or set \"standard dialogs = no\")");
        standard = StandardDesigns(standardFolder);
        standardRead = true;
      }
      if (auto it = standard.find(ToLower(design)); it != standard.end()) {
        fs::path rulesFile = it->second;
        rulesFile += ".zyrf";
        // A standard page without its rules file stops the build, unlike a support design, which
        // only warns.
        if (!fs::is_regular_file(rulesFile))
          throw BuildError("standard dialog \"" + it->second.string() + "\" has no rules file beside it");
        // Entries take the file name as it stands on disk, e.g. "Welcome.dfm" even when the script
        // wrote "welcome".
        const std::string entry = it->second.filename().string();
        out.files.push_back({entry, it->second});
        out.files.push_back({entry + ".zyrf", rulesFile});
        continue;
      }
    }
    // Reached when the name is not plain, standard pages are off, or the standard folder lacks the
    // page.
    std::string message = "dialog \"" + dialog.name + "\" has no design: the support folder holds no \"" + design + "\"";
    if (useStandard && IsPlainName(dialog.name)) message += " and there is no standard dialog of that name";
    out.warnings.push_back({dialog.pos, message + "; the setup will stop when it starts"});
  }
  return out;
}

}  // namespace qm::builder
