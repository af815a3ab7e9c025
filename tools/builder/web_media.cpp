/*
 * Turns the "[web media NAME]" sections and "Web Media Block" commands of a parsed setup into
 * checked blocks, compiled-script entries and archives. AddWebMediaValue builds each block in
 * source.webMedia as its section's lines arrive, and CompleteWebMediaCommands then copies a
 * block's URLs into commands that give none. CompileWebMedia checks the blocks against the file
 * groups and fills the password list and each command's media folder. WebMediaWarnings walks the
 * commands in order to find copies that no matching block command precedes. WriteWebMediaArchives
 * packs each block's groups into NAME.7zip, and RecordWebMediaDigests stores the digests
 * afterwards; the folder, warning and archive steps do nothing for a layout other than 2.
 */
#include "builder/web_media.h"

#include <map>
#include <set>

#include "builder/code_page.h"
#include "builder/file_groups.h"
#include "builder/web_media_archive.h"
#include "media/scrambled_password.h"
#include "script/text.h"

namespace fs = std::filesystem;

namespace qm::builder {

namespace {

// Compared exactly, with letter case, against Command::name, both when filling URLs and when
// tracking the current block for warnings.
constexpr std::string_view kCommand = "Web Media Block";
// Name of the media folder for groups that no block carries; ValidBlockName refuses it, so no
// block can share that folder.
constexpr std::string_view kOffline = "OFFLINE";

// Strips spaces and tabs at both ends only, so " a b\t" gives "a b"; an empty or all-blank text
// gives an empty string.
std::string Trimmed(std::string_view text) {
  size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  return a == std::string_view::npos ? std::string() : std::string(text.substr(a, b - a + 1));
}

// A block's name is a file name (NAME.7zip), a folder name and part of a URL:
// letters, digits, "_", "-" and ".", not "." or "..", and not the offline media.
bool ValidBlockName(const std::string& name) {
  // OFFLINE is compared without letter case, so "offline" is refused too; "." and ".." are refused
  // only as whole names, so "a.b" or "..x" pass the loop below.
  if (name.empty() || name == "." || name == ".." || EqualsNoCase(name, kOffline)) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.';
    if (!ok) return false;
  }
  return true;
}

// Names match without regard to letter case and the first match is returned; AddWebMediaValue
// keeps block names unique in that sense.
const WebMediaSource* BlockNamed(const SetupSource& source, std::string_view name) {
  for (const WebMediaSource& block : source.webMedia)
    if (EqualsNoCase(block.name, name)) return &block;
  return nullptr;
}

// Returns the first block whose "files" list names the group; when two blocks list it, which
// CompileWebMedia reports, the earlier one wins wherever this is used.
const WebMediaSource* BlockOfGroup(const SetupSource& source, std::string_view group) {
  for (const WebMediaSource& block : source.webMedia)
    for (const SourceText& g : block.groups)
      if (EqualsNoCase(g.text, group)) return &block;
  return nullptr;
}

// The file group a command copies, when it copies one.
std::optional<std::string> CommandGroup(const Command& command) {
  // FileGroupParameter gives a 1-based parameter index for commands that copy a group; an index
  // past the end of the parameters, or an empty parameter, means no group.
  std::optional<size_t> parameter = FileGroupParameter(command.name);
  if (!parameter || *parameter > command.parameters.size()) return std::nullopt;
  std::string group = command.parameters[*parameter - 1];
  if (group.empty()) return std::nullopt;
  return group;
}

// Case-insensitive search of the [files ...] groups; CompileWebMedia uses it both to report
// unknown groups and to skip them when setting media folders.
bool GroupDefined(const SetupSource& source, std::string_view name) {
  for (const FileGroup& g : source.fileGroups)
    if (EqualsNoCase(g.name, name)) return true;
  return false;
}

}  // namespace

// Needs "web media" followed by a blank or the end: "Web Media  tools " gives "tools", "web media"
// alone gives an empty name, and "web mediax" gives nothing.
std::optional<std::string> WebMediaSection(std::string_view header) {
  std::string h = Trimmed(header);
  if (h.size() < 9 || !EqualsNoCase(h.substr(0, 9), "web media")) return std::nullopt;
  if (h.size() > 9 && h[9] != ' ' && h[9] != '\t') return std::nullopt;
  return Trimmed(std::string_view(h).substr(9));
}

// "solid" (one block: 0) or a number with an optional unit k, m or g.
static std::optional<uint64_t> BlockSize(const std::string& value) {
  const std::string v = ToLower(Trimmed(value));
  if (v == "solid") return 0;
  // At most 12 digits are read, so stoull cannot overflow; a longer run leaves digits in unit,
  // which is then refused. Example: "16m" reads 16 with unit "m", and 16 << 20 gives 16777216
  // bytes.
  size_t digits = 0;
  while (digits < v.size() && digits < 12 && v[digits] >= '0' && v[digits] <= '9') ++digits;
  if (digits == 0) return std::nullopt;
  uint64_t n = std::stoull(v.substr(0, digits));
  const std::string unit = v.substr(digits);
  if (unit == "k") n <<= 10;
  else if (unit == "m") n <<= 20;
  else if (unit == "g") n <<= 30;
  else if (!unit.empty()) return std::nullopt;
  // A zero count such as "0" or "0k" is refused, because 0 is the value kept for "solid".
  if (n == 0) return std::nullopt;
  return n;
}

void AddWebMediaValue(SetupSource& source, const std::string& block, const SourcePos& blockPos, const std::string& key,
                      const std::string& value, const SourcePos& pos, DiagnosticList& problems) {
  // The invalid name is reported once for every line of its section, and no block is created for
  // it.
  if (!ValidBlockName(block)) {
    problems.Add(blockPos, "\"" + block + "\" cannot name a web media block: use letters, digits, \"_\", \"-\" and "
                           "\".\" (it names the archive and a folder of the installer cache), and not OFFLINE");
    return;
  }
  WebMediaSource* target = nullptr;
  // A block is made on its first key line; later lines of a section with the same name, in any
  // letter case, add to it.
  for (WebMediaSource& existing : source.webMedia)
    if (EqualsNoCase(existing.name, block)) target = &existing;
  if (!target) {
    source.webMedia.push_back({block, blockPos, {}, {}, {}, std::nullopt});
    target = &source.webMedia.back();
  }
  std::string k = ToLower(key);
  if (k == "files") {
    size_t start = 0;
    for (;;) {
      size_t comma = value.find(',', start);
      // When no comma follows, npos is passed as the count, so the rest of the value is taken;
      // blank pieces are dropped, so "a, ,b," adds a and b.
      std::string group = Trimmed(std::string_view(value).substr(start, comma == std::string::npos ? comma : comma - start));
      if (!group.empty()) target->groups.push_back({group, pos});
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  } else if (k == "url") {
    // Each url line appends one, so several lines give several URLs in source order.
    if (value.empty()) return problems.Add(pos, "\"url\" needs a URL");
    target->urls.push_back({value, pos});
  } else if (k == "password") {
    // A second password line is refused even when it is equal; an empty value leaves the password
    // empty, so a later line is still accepted.
    if (!target->password.text.empty()) return problems.Add(pos, "web media block \"" + block + "\" has a password already");
    target->password = {value, pos};
  } else if (k == "block size") {
    std::optional<uint64_t> size = BlockSize(value);
    if (!size) return problems.Add(pos, "\"block size\" is a size such as 16m or 512k, or \"solid\"");
    // A later "block size" line replaces an earlier one.
    target->blockSize = size;
  } else {
    problems.Add(pos, "unknown key \"" + key + "\" in a web media section (keys: files, url, password, block size)");
  }
}

void CompleteWebMediaCommands(SetupSource& source, DiagnosticList& problems) {
  for (Command& command : source.commands) {
    if (command.name != kCommand) continue;
    std::string name = command.parameters.empty() ? std::string() : command.parameters[0];
    // A command that already has a non-empty parameter 2 keeps its own URLs and needs no section.
    if (command.parameters.size() >= 2 && !command.parameters[1].empty()) continue;
    // A command without parameters looks up an empty name, which no valid block has, so it gets
    // the first error.
    const WebMediaSource* block = BlockNamed(source, name);
    if (!block) {
      problems.Add(command.pos, "web media block \"" + name + "\" gives no URLs: add them as parameter 2 or in a "
                                "[web media " + name + "] section");
      continue;
    }
    if (block->urls.empty()) {
      problems.Add(command.pos, "web media block \"" + name + "\" has no URLs (url = ... in its section)");
      continue;
    }
    std::string urls;
    // Example: URLs A and B in the section give "A$NEWLINE$B".
    for (const SourceText& url : block->urls) urls += (urls.empty() ? "" : "$NEWLINE$") + url.text;
    // resize(2) adds the second parameter when only the name was given, and drops any parameters
    // past it.
    command.parameters.resize(2);
    command.parameters[1] = urls;
  }
}

std::string GroupMediaFolder(const SetupSource& source, std::string_view group) {
  // Outside layout 2 the data folder has no media subfolders, so the empty string means no prefix.
  if (source.project.layout != 2) return {};
  const WebMediaSource* block = BlockOfGroup(source, group);
  // Example: a group listed under block "tools" gives "tools\", and a group in no block gives
  // "OFFLINE\".
  return (block ? block->name : std::string(kOffline)) + "\\";
}

void CompileWebMedia(const SetupSource& source, ScriptSections& s, DiagnosticList& problems) {
  // Reported once, at the first block; the blocks are still checked below, but the media folders
  // are left alone.
  if (!source.webMedia.empty() && source.project.layout != 2)
    problems.Add(source.webMedia.front().pos, "web media blocks need package layout 2 (layout = 2 in [project])");
  // When the project's code page cannot be opened, passwords are scrambled as their UTF-8 bytes
  // unchanged.
  std::optional<CodePage> codePage = CodePage::Open(source.project.codePage);
  // Keys are upper-cased, so "Base" and "BASE" count as the same group.
  std::map<std::string, std::string> owners;  // upper-cased group -> block
  for (const WebMediaSource& block : source.webMedia) {
    if (block.groups.empty()) problems.Add(block.pos, "web media block \"" + block.name + "\" carries no file groups "
                                                      "(files = NAME, ... in its section)");
    for (const SourceText& group : block.groups) {
      if (!GroupDefined(source, group.text))
        problems.Add(group.pos, "file group \"" + group.text + "\" is not defined (add a [files " + group.text +
                                    "] section)");
      // The first block to list a group owns it; the same block listing it twice is not reported,
      // a different block is.
      auto [at, fresh] = owners.emplace(ToUpper(group.text), block.name);
      if (!fresh && !EqualsNoCase(at->second, block.name))
        problems.Add(group.pos, "file group \"" + group.text + "\" is carried by web media block \"" + at->second +
                                    "\" already");
    }
    std::string password = block.password.text;
    if (codePage && !password.empty()) {
      CodePage::Result r = codePage->FromUtf8(password);
      // The block is skipped here, so no password entry is recorded for it.
      if (r.unmappableAt) {
        problems.Add(block.password.pos, "the password holds a character that code page " +
                                             std::to_string(codePage->number()) + " cannot hold");
        continue;
      }
      password = r.text;
    }
    // Scramble runs on the code-page bytes; an empty password is scrambled as well, but nothing is
    // recorded for it.
    std::optional<std::string> scrambled = media::Scramble(password);
    if (!scrambled) {
      problems.Add(block.password.pos, "this password cannot be stored in the compiled script; use at most 25 "
                                       "characters");
      continue;
    }
    if (!password.empty()) {
      // The list is flat: a block's name, then its scrambled password, for each block that has a
      // password.
      s.webMediaPasswords.push_back(block.name);
      s.webMediaPasswords.push_back(*scrambled);
    }
  }
  if (source.project.layout != 2) return;
  // sourceFolders is indexed like source.commands; only commands copying a defined group get a
  // folder, and the others keep what they had.
  for (size_t i = 0; i < source.commands.size() && i < s.sourceFolders.size(); ++i) {
    std::optional<std::string> group = CommandGroup(source.commands[i]);
    if (group && GroupDefined(source, *group)) s.sourceFolders[i] = GroupMediaFolder(source, *group);
  }
}

std::vector<Diagnostic> WebMediaWarnings(const SetupSource& source) {
  std::vector<Diagnostic> warnings;
  if (source.project.layout != 2) return warnings;
  // Name given by the latest enabled "Web Media Block" command; empty before the first one.
  std::string current;
  for (const Command& command : source.commands) {
    // Disabled commands are skipped, disabled block commands included, which then select nothing.
    if (command.disabled) continue;
    if (command.name == kCommand) {
      current = command.parameters.empty() ? std::string() : command.parameters[0];
      continue;
    }
    std::optional<std::string> group = CommandGroup(command);
    // Commands copying groups that no block carries, the offline media, never warn.
    const WebMediaSource* block = group ? BlockOfGroup(source, *group) : nullptr;
    // Example: "Web Media Block: A" followed by a copy of a group carried by B warns; a copy of a
    // group of A after it does not.
    if (block && !EqualsNoCase(current, block->name))
      warnings.push_back({command.pos, "\"" + command.name + "\" copies files of web media block \"" + block->name +
                                           "\", but no \"Web Media Block: " + block->name +
                                           "\" comes before it: the setup would fetch another archive"});
  }
  return warnings;
}

std::vector<WrittenBlock> WriteWebMediaArchives(const SetupSource& source, const fs::path& folder,
                                                const ProgressFn& progress) {
  std::vector<WrittenBlock> written;
  // No archives are written outside layout 2, even when blocks are defined.
  if (source.webMedia.empty() || source.project.layout != 2) return written;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw BuildError("cannot create \"" + folder.string() + "\": " + ec.message());
  auto groups = LayOutFileGroups(source);
  for (const WebMediaSource& block : source.webMedia) {
    std::vector<ArchiveEntry> entries;
    WrittenBlock result;
    result.name = block.name;
    for (const auto& [group, files] : groups) {
      const WebMediaSource* owner = BlockOfGroup(source, group);
      // Pointers are compared, so only groups whose first owning block is this one go in; a group
      // listed by two blocks goes only into the earlier archive.
      if (!owner || owner != &block) continue;
      for (const LaidOutFile& file : files) {
        // result.entries lists the data paths in the same order as the archive holds them.
        entries.push_back({file.dataPath, file.source});
        result.entries.push_back(file.dataPath);
      }
    }
    // A block whose groups hold no files still gets an archive, with no entries; an empty password
    // gives an unencrypted archive.
    WrittenArchive archive = WriteWebMediaArchive(entries, folder / (block.name + ".7zip"), block.password.text,
                                                  block.blockSize.value_or(kDefaultWebMediaBlockSize), progress);
    result.sha256 = archive.sha256;
    result.size = archive.size;
    written.push_back(std::move(result));
  }
  return written;
}

void RecordWebMediaDigests(const std::vector<WrittenBlock>& blocks, ScriptSections& sections) {
  for (const WrittenBlock& block : blocks) {
    // Flat list of a block's name, then its archive's lowercase hex SHA-256, one pair per archive
    // in the order they were written.
    sections.webMediaDigests.push_back(block.name);
    sections.webMediaDigests.push_back(block.sha256);
  }
}

bool ShipsOnTheWeb(const SetupSource& source, std::string_view group) {
  return source.project.layout == 2 && BlockOfGroup(source, group) != nullptr;
}

}  // namespace qm::builder
