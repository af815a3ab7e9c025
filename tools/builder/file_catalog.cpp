/*
 * Checks the compiled file catalog against what the setup will find. ReadCatalog turns the flat
 * catalog section into files tagged with their group's header. MissingCatalogFiles compares those
 * paths with the files below the data folder and the ones web media brings. Each warning is placed
 * at the command owning the group. Every comparison goes through Key, so separators and letter
 * case do not matter.
 */
#include "builder/file_catalog.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "builder/code_page.h"
#include "script/text.h"

namespace fs = std::filesystem;

namespace qm::builder {

namespace {

constexpr std::string_view kGroupMarker = "NEWHEADER";

// A path as compared: "\" separated, folded to lower case.
std::string Key(std::string path) {
  // "Docs/a.txt" and "DOCS\A.TXT" both become the key "docs\a.txt".
  std::replace(path.begin(), path.end(), '/', '\\');
  return ToLower(path);
}

// Every file below folder as a key in the code page; names the code page cannot
// hold cannot be in the catalog either.
std::set<std::string> FilesBelow(const fs::path& folder, const std::optional<CodePage>& codePage) {
  std::set<std::string> files;
  std::error_code ec;
  // A missing data folder gives an empty set, so every catalog file that web media does not bring
  // is then warned about.
  if (!fs::is_directory(folder, ec)) return files;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string relative = it->path().lexically_relative(folder).generic_string();
    if (codePage) {
      CodePage::Result r = codePage->FromUtf8(relative);
      // A name the code page cannot hold is left out, so no catalog entry can match it.
      if (r.unmappableAt) continue;
      relative = r.text;
    }
    files.insert(Key(relative));
  }
  return files;
}

// The files the web media blocks put into the data folder: each triple's
// destination sub-folder with the file's name.
std::set<std::string> WebMediaFiles(const std::vector<std::string>& fileMap) {
  std::set<std::string> files;
  // The map is read in triples, and a trailing incomplete triple is ignored. Two keys are added
  // below the destination: one with the file name alone and one with the whole inner path. A
  // catalog entry in either form then matches.
  for (size_t i = 0; i + 2 < fileMap.size(); i += 3) {
    std::string inner = fileMap[i + 1];
    std::replace(inner.begin(), inner.end(), '/', '\\');
    files.insert(Key(WithTrailingBackslash(fileMap[i + 2]) + ExtractFileName(inner)));
    files.insert(Key(WithTrailingBackslash(fileMap[i + 2]) + inner));
  }
  return files;
}

}  // namespace

std::vector<CatalogFile> ReadCatalog(const std::vector<std::string>& catalog) {
  std::vector<CatalogFile> files;
  std::string header;
  for (size_t i = 0; i + 1 < catalog.size(); i += 2) {
    // A NEWHEADER pair only switches the current header and is not a file. Files before any such
    // pair keep an empty header.
    if (catalog[i + 1] == kGroupMarker) {
      header = catalog[i];
      continue;
    }
    files.push_back({header, catalog[i], catalog[i + 1]});
  }
  return files;
}

std::vector<Diagnostic> MissingCatalogFiles(const ScriptSections& sections,
                                            const std::vector<SourcePos>& commandPositions,
                                            const SourcePos& catalogPos, const fs::path& dataFolder,
                                            const std::vector<std::string>& webMediaEntries) {
  std::vector<CatalogFile> catalog = ReadCatalog(sections.nativeFiles);
  if (catalog.empty()) return {};
  // Header id -> the command it belongs to (pairs: header, command index).
  std::map<std::string, size_t> owners;
  // Header ids compare upper-cased. A non-numeric or negative index is dropped, and for a repeated
  // header id emplace keeps the first pair.
  for (size_t i = 0; i + 1 < sections.commandHeaders.size(); i += 2)
    if (auto index = ParseInt64(sections.commandHeaders[i + 1]); index && *index >= 0)
      owners.emplace(ToUpper(sections.commandHeaders[i]), static_cast<size_t>(*index));

  const std::set<std::string> shipped = FilesBelow(dataFolder, CodePage::Open(sections.codePage));
  std::set<std::string> downloaded = WebMediaFiles(sections.webMediaFileMap);
  for (const std::string& entry : webMediaEntries) downloaded.insert(Key(entry));
  std::vector<Diagnostic> warnings;
  for (const CatalogFile& file : catalog) {
    const std::string key = Key(file.path);
    if (shipped.count(key) || downloaded.count(key)) continue;
    SourcePos pos = catalogPos;
    // An owner index past the end of commandPositions also falls back to catalogPos.
    if (auto owner = owners.find(ToUpper(file.header)); owner != owners.end() && owner->second < commandPositions.size())
      pos = commandPositions[owner->second];
    warnings.push_back({pos, "catalog file \"" + file.path +
                                 "\" is neither in the data folder nor brought by a web media block: the setup "
                                 "will not find it when it installs"});
  }
  return warnings;
}

}  // namespace qm::builder
