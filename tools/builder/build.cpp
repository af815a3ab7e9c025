/*
 * Builds a setup from its source file. Parsing, compiling and the checks gather every source error
 * in one list, which is thrown at a single point before anything is written. With a script-only
 * target the rendered script is written alone; otherwise the stub, dialogs and translations are
 * resolved and each output is staged. Web media archives come first, because the script records
 * their digests before it is appended to the stub. The warnings are sorted, and with --werror
 * thrown, before the staged output is committed.
 */
#include "builder/build.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "builder/compiled_script.h"
#include "builder/dialog_bindings.h"
#include "builder/diagnostics.h"
#include "builder/disabled_branches.h"
#include "builder/file_catalog.h"
#include "builder/file_groups.h"
#include "builder/output_folder.h"
#include "builder/parameter_check.h"
#include "builder/resource_archive.h"
#include "builder/script_check.h"
#include "builder/source_parser.h"
#include "builder/standard_dialogs.h"
#include "builder/stub_image.h"
#include "builder/translation_files.h"
#include "builder/variable_use.h"
#include "builder/web_media.h"
#include "script/script_loader.h"
#include "script/variables.h"

namespace fs = std::filesystem;

namespace qm::builder {

namespace {

// A folder or file named in [project]: relative to the source's folder, with "\"
// accepted as a separator since authors often write Windows paths.
fs::path ProjectPath(const std::string& source, const SourceText& value) {
  std::string text = value.text;
  // After this swap std::filesystem treats both separators alike; for example "/p/setup" with
  // "sub\dir" gives "/p/sub/dir".
  std::replace(text.begin(), text.end(), '\\', '/');
  fs::path path(text);
  return path.is_absolute() ? path : fs::path(source).parent_path() / path;
}

void CheckBaseName(const std::string& base) {
  // Rejects an empty name, "." and "..", any character from the reserved set, and any control
  // character below 0x20.
  bool bad = base.empty() || base == "." || base == ".." ||
             base.find_first_of("\\/:*?\"<>|") != std::string::npos ||
             std::any_of(base.begin(), base.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (bad) throw BuildError("base name \"" + base + "\" cannot be used as a Windows file name");
}

struct ProjectFiles {
  // Every field is empty when [project] leaves that entry out.
  fs::path supportFolder;  // empty: an archive without entries
  fs::path splashImage;
  fs::path dataFolder;
  fs::path package;
  fs::path patch;
};

ProjectFiles LocateProjectFiles(const std::string& source, const ProjectInfo& p, DiagnosticList& problems) {
  ProjectFiles files;
  auto locate = [&](const SourceText& value, bool folder, const char* what) {
    // An entry that was not given stays an empty path, and the later copies test for that.
    if (value.text.empty()) return fs::path();
    fs::path path = ProjectPath(source, value);
    std::error_code ec;
    bool ok = folder ? fs::is_directory(path, ec) : fs::is_regular_file(path, ec);
    // A missing file is only recorded here; Build throws all recorded problems together before any
    // of these paths is used.
    if (!ok) problems.Add(value.pos, std::string(what) + " \"" + path.string() + "\" does not exist");
    return path;
  };
  files.supportFolder = locate(p.supportFolder, true, "support folder");
  files.splashImage = locate(p.splashImage, false, "splash image");
  files.dataFolder = locate(p.dataFolder, true, "data folder");
  files.package = locate(p.package, false, "package");
  files.patch = locate(p.patch, false, "patch");
  return files;
}

// The design files the setup loads: the support folder's and the standard pages added.
std::vector<fs::path> DesignFiles(const fs::path& supportFolder, const DialogResources& dialogs) {
  std::vector<fs::path> designs;
  // Support designs are entry names relative to the support folder, while the standard pages'
  // ".dfm" files carry full source paths.
  for (const std::string& entry : dialogs.supportDesigns) designs.push_back(supportFolder / entry);
  for (const ExtraResource& extra : dialogs.files)
    if (extra.source.extension() == ".dfm") designs.push_back(extra.source);
  return designs;
}

void Append(std::vector<Diagnostic>& to, std::vector<Diagnostic> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Warnings in the order of their lines; with --werror, thrown as errors.
std::vector<Diagnostic> Settle(std::vector<Diagnostic> warnings, bool asErrors) {
  // A stable sort keeps the order in which warnings on the same line were added.
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.pos.line < b.pos.line; });
  if (asErrors && !warnings.empty()) {
    DiagnosticList errors;
    // Every warning becomes an error with a marker, and they are all thrown together in one list.
    for (Diagnostic& w : warnings) errors.Add(w.pos, w.message + " [--werror]");
    errors.ThrowIfAny();
  }
  return warnings;
}

// The translation files of the setup. Their mistakes are the source's: reported
// together, before anything is written.
TranslationOutput Translations(const SetupSource& setup, const ScriptSections& sections, const fs::path& supportFolder,
                               const DialogResources& dialogs, const std::string& dialogsFolder) {
  DiagnosticList problems;
  std::vector<fs::path> standard;
  for (const ExtraResource& extra : dialogs.files)
    if (extra.source.extension() == ".dfm") standard.push_back(extra.source);
  TranslationOutput out = BuildTranslations(setup, sections,
                                            ShownDesigns(setup, supportFolder, dialogs.supportDesigns, standard),
                                            ShippedTranslations(setup, dialogsFolder, problems), problems);
  problems.ThrowIfAny();
  return out;
}

// The archive library with the language table start-up reads appended, in place
// of one an earlier build may have appended.
std::string WithLanguageTable(std::string library, const std::string& table) {
  // Cutting the library back to its image size first keeps repeated builds from stacking tables
  // one after another.
  library.resize(StubImageSize(library));
  return library + table;
}

}  // namespace

std::string CompileSourceFile(const std::string& source) {
  return RenderScript(CompileScript(LoadSetupSource(source)));
}

std::vector<Diagnostic> Build(const BuildOptions& o, BuildSummary* summary) {
  const auto started = std::chrono::steady_clock::now();
  // Every mistake of the source is collected before the build stops, so that one
  // run reports as many as it can.
  DiagnosticList problems;
  // Parse errors go into the list and do not stop the build here.
  SetupSource setup = ParseSetupSource(ReadWholeFile(o.source, "setup source"), o.source, problems);
  // Taken before any later step adds problems, so it shows whether the parse alone was clean.
  const bool parsed = problems.empty();
  ApplyDefines(setup, o.defines);
  ScriptSections sections = CompileScript(setup, problems);
  qm::TVariableManager symbols;
  // With checks off the two checks write here, and this list is never thrown, so their errors are
  // dropped while their return values are still used.
  DiagnosticList unchecked;  // the checks' verdict when they are off
  std::vector<Diagnostic> parameterWarnings = CheckParameters(setup, o.checkScript ? problems : unchecked);
  const bool accepted = CheckScript(setup, parsed, o.checkScript ? problems : unchecked, symbols);
  ProjectFiles files;
  // The base name and the project files matter only when a full setup is built.
  if (o.scriptOnly.empty()) {
    CheckBaseName(o.base);
    files = LocateProjectFiles(o.source, setup.project, problems);
  }
  // The only place where source errors stop the build, after all of them have been collected.
  problems.ThrowIfAny();

  const std::string script = RenderScript(sections);
  std::vector<Diagnostic> warnings = std::move(parameterWarnings);
  // Disabled-branch and unset-variable warnings are only produced for a script that CheckScript
  // accepted.
  if (accepted) Append(warnings, DisabledBranchWarnings(setup));
  if (!o.scriptOnly.empty()) {
    warnings = Settle(std::move(warnings), o.warningsAsErrors);
    // The script-only build ends here, with no stub or archive read.
    WriteFileAtomically(o.scriptOnly, script);
    return warnings;
  }

  std::string stub = ReadWholeFile(o.stub, "stub");
  CheckStub(stub, o.stub);
  // Only the library's existence is checked here; it is read or copied later.
  if (!fs::is_regular_file(o.zyr)) throw BuildError("archive library \"" + o.zyr + "\" does not exist");

  std::vector<std::string> supportEntries;
  if (!files.supportFolder.empty()) supportEntries = ResourceEntries(files.supportFolder);
  DialogResources dialogs = ResolveDialogs(setup, supportEntries, setup.project.standardDialogs, o.dialogsFolder);
  Append(warnings, dialogs.warnings);
  TranslationOutput translations = Translations(setup, sections, files.supportFolder, dialogs, o.dialogsFolder);
  Append(warnings, translations.warnings);
  // Generated translation files become archive entries with no source path and their content held
  // in memory.
  for (GeneratedFile& file : translations.files) dialogs.files.push_back({file.entry, {}, std::move(file.content)});
  if (accepted)
    Append(warnings, UnsetVariableWarnings(setup, qm::ParseScript(script), symbols,
                                           DialogBindings(DesignFiles(files.supportFolder, dialogs))));

  StagedOutput out(o.outputFolder);
  BuildSummary done;
  done.program = o.base + ".exe";
  done.archive = o.base + ".res";
  // Web media archives first: the script records their digests.
  std::vector<WrittenBlock> blocks;
  if (!setup.webMedia.empty()) blocks = WriteWebMediaArchives(setup, out.Stage("web"), o.progress);
  // Runs even with no web media, when blocks is empty.
  RecordWebMediaDigests(blocks, sections);
  std::vector<std::string> webEntries;
  for (const WrittenBlock& block : blocks) {
    webEntries.insert(webEntries.end(), block.entries.begin(), block.entries.end());
    ++done.web.files;
    done.web.bytes += block.size;
  }
  // The script is rendered again because the digests were recorded into sections after the first
  // rendering.
  out.WriteFile(done.program, stub + RenderScript(sections));
  if (o.signing.enabled()) {
    SigningOptions signing = o.signing;
    // When no description is given, the signature takes the project's title.
    if (signing.description.empty()) signing.description = setup.project.title.text;
    SignProgram(out.Staged(done.program).string(), signing);
  }
  done.archived = WriteResourceArchive(files.supportFolder, out.Stage(done.archive), dialogs.files, o.progress);
  // The size is read from the staged file that was just written.
  done.archiveSize = fs::file_size(out.Staged(done.archive));
  // Without a language table the library is copied unchanged.
  if (translations.languageTable.empty())
    out.CopyFile("zyr.lib", o.zyr);
  else
    out.WriteFile("zyr.lib", WithLanguageTable(ReadWholeFile(o.zyr, "archive library"), translations.languageTable));
  if (!files.splashImage.empty()) out.CopyFile("setup.bmp", files.splashImage);
  if (!files.package.empty()) out.CopyFile(o.base + ".msi", files.package);
  if (!files.patch.empty()) out.CopyFile(o.base + ".msp", files.patch);
  // File groups take precedence: the data folder is then built from them, and it is copied as it
  // stands only when there are no groups.
  if (!setup.fileGroups.empty()) {
    done.hasData = true;
    done.data = WriteDataFolder(out.Stage("data"), files.dataFolder, setup, o.progress);
  } else if (!files.dataFolder.empty()) {
    done.hasData = true;
    done.data = out.CopyFolder("data", files.dataFolder, o.progress);
  }
  Append(warnings, FileGroupWarnings(setup));
  Append(warnings, WebMediaWarnings(setup));
  // What the catalog names is checked against what ships.
  std::vector<SourcePos> positions;
  for (const Command& c : setup.commands) positions.push_back(c.pos);
  // The shipped data is the staged "data" folder together with the web archive entries. The
  // fallback position is the source file with no line.
  Append(warnings,
         MissingCatalogFiles(sections, positions, {o.source, SourcePos::kNoLine}, out.Staged("data"), webEntries));
  // With --werror this throws, and the commit below is never reached.
  warnings = Settle(std::move(warnings), o.warningsAsErrors);
  out.Commit();

  if (summary) {
    done.outputFolder = o.outputFolder;
    // The time is counted from the start of Build, including the checks and the writing.
    done.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    *summary = done;
  }
  return warnings;
}

}  // namespace qm::builder
