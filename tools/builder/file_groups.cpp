/*
 * Turns the source's [files NAME] sections into data-folder content and into the catalog section
 * of the compiled script. AddFileGroupLine collects lines into groups as the source is parsed.
 * LayOutFileGroups expands every line into concrete files, each with its place below the data
 * folder and its companion value. CompileFileCatalog writes each install command's header and its
 * group's files into the catalog and sums the payload. WriteDataFolder stages the project's data
 * folder plus those files. Each caller lays out again from the same source, so the catalog and the
 * staged files agree.
 */
#include "builder/file_groups.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "builder/code_page.h"
#include "builder/compiled_script.h"
#include "builder/web_media.h"
#include "script/text.h"

namespace fs = std::filesystem;

namespace qm::builder {

namespace {

// Weights the engine counts for the install-time commands that copy no catalog
// files, as its progress steps do when they run at once.
int64_t CommandWeight(std::string_view command) {
  // Each listed command adds its fixed weight once, whatever its parameters; commands not listed
  // add 0.
  static const std::map<std::string_view, int64_t> weights = {
      {"Write Registry", 512},    {"Create Folder", 1024},   {"Set Environment", 1024},
      {"Create Shortcut", 10240}, {"Edit INI File", 10240},  {"Create ODBC DSN", 5120},
      {"Create File Type", 5120}, {"Delete Files", 102400},  {"Copy/Move Local Files", 1048576},
  };
  auto it = weights.find(command);
  return it == weights.end() ? 0 : it->second;
}

bool ValidGroupName(const std::string& name) {
  // This refuses empty, "." and "..", a trailing dot or space, reserved path characters, "$" and
  // control characters, since the name becomes a folder below data\.
  if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') return false;
  return name.find_first_of("\\/:*?\"<>|$") == std::string::npos &&
         std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A path as written (either separator), relative to the source file's folder.
fs::path OnBuildMachine(const SourcePos& pos, const std::string& written) {
  std::string text = written;
  std::replace(text.begin(), text.end(), '\\', '/');
  fs::path path(text);
  // A relative path is taken from the folder of the source file that wrote the line, not from the
  // working directory. "\" is turned into "/" first so that fs::path splits it on any platform.
  return path.is_absolute() ? path : fs::path(pos.file).parent_path() / path;
}

std::string Backslashed(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// "Docs" and "Docs\" both name the subfolder Docs.
std::string FolderCompanion(const std::string& companion, const std::string& below) {
  std::string folder = companion.empty() ? std::string() : WithTrailingBackslash(Backslashed(companion));
  // With an empty companion the result starts at below itself: below "img" gives "img\".
  return below.empty() ? folder : folder + below + "\\";
}

const FileGroup* FindGroup(const SetupSource& source, std::string_view name) {
  for (const FileGroup& g : source.fileGroups)
    if (EqualsNoCase(g.name, name)) return &g;
  return nullptr;
}

}  // namespace

std::optional<std::string> FileGroupSection(std::string_view header) {
  std::string h = std::string(header);
  size_t start = h.find_first_not_of(" \t");
  if (start == std::string::npos) return std::nullopt;
  h = h.substr(start);
  // The header must start with "files" (any case), followed by the end or a blank. "files Docs"
  // gives "Docs" and "files" alone gives "", while "filesX" and "file" give nothing.
  if (h.size() < 5 || !EqualsNoCase(h.substr(0, 5), "files") || (h.size() > 5 && h[5] != ' ' && h[5] != '\t'))
    return std::nullopt;
  std::string name = h.substr(5);
  size_t a = name.find_first_not_of(" \t"), b = name.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : name.substr(a, b - a + 1);
}

void AddFileGroupLine(SetupSource& source, const std::string& group, const SourcePos& groupPos,
                      const std::string& path, const std::string& companion, const SourcePos& pos,
                      DiagnosticList& problems) {
  // The first failing check adds one problem and drops the line. A bad group name is therefore
  // reported once for each line of that group, all at groupPos.
  if (!ValidGroupName(group)) {
    problems.Add(groupPos, "\"" + group + "\" cannot name a file group: it becomes a folder name below data\\");
    return;
  }
  if (path.empty()) return problems.Add(pos, "a file group line names a file or folder");
  // In the catalog's pair list, NEWHEADER as a second item starts a group, and a lone "$" ends a
  // list section.
  if (companion == "NEWHEADER" || companion == "$")
    return problems.Add(pos, "\"" + companion + "\" cannot be a companion value");
  FileGroup* g = nullptr;
  for (FileGroup& existing : source.fileGroups)
    if (EqualsNoCase(existing.name, group)) g = &existing;
  if (!g) {
    // The pointer is taken only after push_back, because growing the vector moves its elements.
    source.fileGroups.push_back({group, groupPos, {}});
    g = &source.fileGroups.back();
  }
  g->lines.push_back({path, companion, pos});
}

std::optional<size_t> FileGroupParameter(std::string_view command) {
  // The number is 1-based: Install ODBC Driver names its group in its second parameter.
  if (command == "Install Files" || command == "Install Assembly" || command == "Install Service") return 1;
  if (command == "Install ODBC Driver") return 2;
  return std::nullopt;
}

std::vector<std::pair<std::string, std::vector<LaidOutFile>>> LayOutFileGroups(const SetupSource& source) {
  DiagnosticList problems;
  std::vector<std::pair<std::string, std::vector<LaidOutFile>>> groups;
  for (const FileGroup& group : source.fileGroups) {
    std::vector<LaidOutFile> files;
    std::map<std::string, SourcePos> places;  // upper-cased place below the target -> line
    for (size_t n = 0; n < group.lines.size(); ++n) {
      const FileGroupLine& line = group.lines[n];
      fs::path path = OnBuildMachine(line.pos, line.path);
      // Layout 2 keeps each group below its media folder ("OFFLINE\" or a block's).
      std::string prefix = GroupMediaFolder(source, group.name) + group.name + "\\" + std::to_string(n + 1) + "\\";
      std::error_code ec;
      std::vector<std::pair<std::string, fs::path>> found;  // below the line's folder, file
      if (fs::is_regular_file(path, ec)) {
        found.push_back({"", path});
      } else if (fs::is_directory(path, ec)) {
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
          if (!it->is_regular_file(ec)) continue;
          // below is the file's folder relative to the line's folder. Files directly in that
          // folder give ".", which is cleared after sorting.
          found.push_back({Backslashed(it->path().parent_path().lexically_relative(path).generic_string()), it->path()});
        }
        // Listing order differs between machines; the build does not.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        for (auto& f : found)
          if (f.first == ".") f.first.clear();
        // An empty folder is reported, but the line adds nothing and the group continues.
        if (found.empty()) problems.Add(line.pos, "folder \"" + path.string() + "\" holds no files");
      } else {
        problems.Add(line.pos, "file or folder \"" + path.string() + "\" does not exist");
        // The line index n still advances, so later lines keep their folder numbers.
        continue;
      }
      for (const auto& [below, file] : found) {
        std::string name = file.filename().string();
        // A line naming a single file keeps its companion as written. A file found in a folder
        // gets the companion as a folder with the file's subfolder appended, so different
        // subfolders keep their structure.
        LaidOutFile laid{prefix + (below.empty() ? "" : below + "\\") + name, file,
                         below.empty() && !fs::is_directory(path, ec) ? line.companion
                                                                     : FolderCompanion(line.companion, below),
                         static_cast<int64_t>(fs::file_size(file, ec))};
        // Install Files puts a file in its companion subfolder: two files may not
        // end up in one place.
        std::string place = ToUpper(FolderCompanion(laid.companion, "") + name);
        // Clashes are checked across all lines of the group by upper-cased companion folder plus
        // file name. Each repeat is reported at its own line and names the line that listed the
        // place first.
        auto [at, fresh] = places.emplace(place, line.pos);
        if (!fresh)
          problems.Add(line.pos, "\"" + Backslashed(place) + "\" of group \"" + group.name +
                                     "\" is already listed on line " + std::to_string(at->second.line + 1));
        files.push_back(std::move(laid));
      }
    }
    groups.emplace_back(group.name, std::move(files));
  }
  // All groups are laid out before throwing, so one run reports every missing path and every clash
  // together.
  problems.ThrowIfAny();
  return groups;
}

void CompileFileCatalog(const SetupSource& source, ScriptSections& s) {
  DiagnosticList problems;
  auto layout = LayOutFileGroups(source);
  std::optional<CodePage> codePage = CodePage::Open(source.project.codePage);
  // Without a code page the text is used as it is. With one, an unmappable character is reported
  // and the converted r.text is still returned.
  auto ansi = [&](const std::string& text, const SourcePos& pos) {
    if (!codePage) return text;
    CodePage::Result r = codePage->FromUtf8(text);
    if (r.unmappableAt)
      problems.Add(pos, "file name: character " + DescribeCharacter(std::string_view(text).substr(*r.unmappableAt)) +
                            " cannot be written in code page " + std::to_string(codePage->number()));
    return r.text;
  };
  int64_t total = 0;
  for (size_t i = 0; i < source.commands.size(); ++i) {
    const Command& command = source.commands[i];
    // Every command adds its weight, whether or not it is disabled.
    total += CommandWeight(command.name);
    std::optional<size_t> parameter = FileGroupParameter(command.name);
    if (!parameter) continue;
    // A command with too few parameters counts as naming no group.
    std::string name = *parameter <= command.parameters.size() ? command.parameters[*parameter - 1] : std::string();
    if (name.empty()) {
      // When the source defines no file groups, a command without a group is not an error here;
      // FileGroupWarnings covers that case.
      if (!source.fileGroups.empty())
        problems.Add(command.pos, "\"" + command.name + "\" names no file group in its parameter " +
                                      std::to_string(*parameter));
      continue;
    }
    const FileGroup* group = FindGroup(source, name);
    if (!group) {
      // A source without file groups gives its files another way (Build warns).
      if (!source.fileGroups.empty())
        problems.Add(command.pos, "file group \"" + name + "\" is not defined (add a [files " + name + "] section)");
      continue;
    }
    // This requires commandHeaders to hold one pair (header id, command index) per command, in
    // command order, so 2 * i is command i's header id.
    s.nativeFiles.push_back(s.commandHeaders[2 * i]);
    s.nativeFiles.push_back("NEWHEADER");
    // A group named by two commands is written under both headers, and its file sizes count into
    // the total twice.
    for (const auto& [groupName, files] : layout) {
      if (!EqualsNoCase(groupName, group->name)) continue;
      for (const LaidOutFile& file : files) {
        s.nativeFiles.push_back(ansi(file.dataPath, command.pos));
        s.nativeFiles.push_back(ansi(file.companion, command.pos));
        total += file.size;
      }
    }
  }
  problems.ThrowIfAny();
  // A payload total set earlier is kept; only zero is replaced.
  if (s.payloadTotal == 0) s.payloadTotal = total;
}

std::vector<Diagnostic> FileGroupWarnings(const SetupSource& source) {
  std::vector<Diagnostic> warnings;
  // Warnings come only when the source has no groups at all. Otherwise CompileFileCatalog reports
  // a missing or unknown group as an error.
  if (!source.fileGroups.empty()) return warnings;
  for (const Command& command : source.commands) {
    if (command.disabled || !FileGroupParameter(command.name)) continue;
    warnings.push_back({command.pos, "\"" + command.name +
                                         "\" copies no files: the source defines no file groups ([files NAME])"});
  }
  return warnings;
}

ContentCount WriteDataFolder(const fs::path& staged, const fs::path& dataFolder, const SetupSource& source,
                             const ProgressFn& progress) {
  std::error_code ec;
  // What goes in: the project's own data folder as it is, then every group's files.
  std::vector<std::pair<fs::path, fs::path>> copies;  // from, to
  if (!dataFolder.empty()) {
    // Folders of the project's data folder are created at once and its files are queued, keeping
    // their relative paths.
    for (fs::recursive_directory_iterator it(dataFolder, ec), end; !ec && it != end; it.increment(ec)) {
      fs::path to = staged / it->path().lexically_relative(dataFolder);
      if (it->is_directory(ec))
        fs::create_directories(to, ec);
      else
        copies.emplace_back(it->path(), to);
      if (ec) break;
    }
    if (ec) throw BuildError("cannot copy folder \"" + dataFolder.string() + "\": " + ec.message());
  }
  fs::create_directories(staged, ec);
  // Group files follow this index, and only they are checked against files already present. A
  // clash with a data-folder file then stops the build with its own message rather than a copy
  // failure.
  const size_t fromDataFolder = copies.size();
  for (const auto& [group, files] : LayOutFileGroups(source)) {
    if (ShipsOnTheWeb(source, group)) continue;  // in its web media archive instead
    for (const LaidOutFile& file : files) {
      std::string relative = file.dataPath;
      std::replace(relative.begin(), relative.end(), '\\', '/');
      copies.emplace_back(file.source, staged / fs::path(relative));
    }
  }
  ContentCount count;
  for (size_t i = 0; i < copies.size(); ++i) {
    const auto& [from, to] = copies[i];
    // Progress is reported before each copy and once more after the loop, so the last call shows
    // all files done.
    if (progress) progress("copying the data folder", count.files, copies.size());
    fs::create_directories(to.parent_path(), ec);
    if (i >= fromDataFolder && fs::exists(to, ec)) {
      std::string shown = to.lexically_relative(staged).generic_string();
      std::replace(shown.begin(), shown.end(), '/', '\\');
      throw BuildError("\"data\\" + shown + "\" is in the data folder already");
    }
    fs::copy_file(from, to, ec);
    if (ec) throw BuildError("cannot copy \"" + from.string() + "\": " + ec.message());
    ++count.files;
    // bytes sums the sizes of the source files copied.
    count.bytes += fs::file_size(from, ec);
  }
  if (progress) progress("copying the data folder", count.files, copies.size());
  // A maintenance run finds its setup sources by this file.
  fs::path marker = staged / source.project.productCode.text;
  if (!fs::exists(marker, ec)) {
    // The empty marker is written only when absent. The existence check afterwards turns a silent
    // stream failure into a BuildError.
    std::ofstream(marker, std::ios::binary).flush();
    if (!fs::exists(marker, ec)) throw BuildError("cannot write \"" + marker.string() + "\"");
  }
  return count;
}

}  // namespace qm::builder
