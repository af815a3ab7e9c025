#include "builder/build.h"

#include <algorithm>
#include <filesystem>

#include "builder/compiled_script.h"
#include "builder/diagnostics.h"
#include "builder/file_groups.h"
#include "builder/output_folder.h"
#include "builder/resource_archive.h"
#include "builder/source_parser.h"
#include "builder/standard_dialogs.h"
#include "builder/stub_image.h"

namespace fs = std::filesystem;

namespace qm::builder {

namespace {

// A folder or file named in [project]: relative to the source's folder, with "\"
// accepted as a separator since authors often write Windows paths.
fs::path ProjectPath(const std::string& source, const SourceText& value) {
  std::string text = value.text;
  std::replace(text.begin(), text.end(), '\\', '/');
  fs::path path(text);
  return path.is_absolute() ? path : fs::path(source).parent_path() / path;
}

void CheckBaseName(const std::string& base) {
  bool bad = base.empty() || base == "." || base == ".." ||
             base.find_first_of("\\/:*?\"<>|") != std::string::npos ||
             std::any_of(base.begin(), base.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (bad) throw BuildError("base name \"" + base + "\" cannot be used as a Windows file name");
}

struct ProjectFiles {
  fs::path supportFolder;  // empty: an archive without entries
  fs::path splashImage;
  fs::path dataFolder;
};

ProjectFiles LocateProjectFiles(const std::string& source, const ProjectInfo& p) {
  DiagnosticList problems;
  ProjectFiles files;
  auto locate = [&](const SourceText& value, bool folder, const char* what) {
    if (value.text.empty()) return fs::path();
    fs::path path = ProjectPath(source, value);
    std::error_code ec;
    bool ok = folder ? fs::is_directory(path, ec) : fs::is_regular_file(path, ec);
    if (!ok) problems.Add(value.pos, std::string(what) + " \"" + path.string() + "\" does not exist");
    return path;
  };
  files.supportFolder = locate(p.supportFolder, true, "support folder");
  files.splashImage = locate(p.splashImage, false, "splash image");
  files.dataFolder = locate(p.dataFolder, true, "data folder");
  problems.ThrowIfAny();
  return files;
}

}  // namespace

std::string CompileSourceFile(const std::string& source) {
  return RenderScript(CompileScript(LoadSetupSource(source)));
}

std::vector<Diagnostic> Build(const BuildOptions& o) {
  SetupSource setup = LoadSetupSource(o.source);
  std::string script = RenderScript(CompileScript(setup));
  if (!o.scriptOnly.empty()) {
    WriteFileAtomically(o.scriptOnly, script);
    return {};
  }

  CheckBaseName(o.base);
  ProjectFiles files = LocateProjectFiles(o.source, setup.project);
  std::string stub = ReadWholeFile(o.stub, "stub");
  CheckStub(stub, o.stub);
  if (!fs::is_regular_file(o.zyr)) throw BuildError("archive library \"" + o.zyr + "\" does not exist");

  std::vector<std::string> supportEntries;
  if (!files.supportFolder.empty()) supportEntries = ResourceEntries(files.supportFolder);
  DialogResources dialogs = ResolveDialogs(setup, supportEntries, setup.project.standardDialogs, o.dialogsFolder);

  StagedOutput out(o.outputFolder);
  out.WriteFile(o.base + ".exe", stub + script);
  WriteResourceArchive(files.supportFolder, out.Stage(o.base + ".res"), dialogs.files);
  out.CopyFile("zyr.lib", o.zyr);
  if (!files.splashImage.empty()) out.CopyFile("setup.bmp", files.splashImage);
  if (!setup.fileGroups.empty())
    WriteDataFolder(out.Stage("data"), files.dataFolder, setup);
  else if (!files.dataFolder.empty())
    out.CopyFolder("data", files.dataFolder);
  out.Commit();
  std::vector<Diagnostic> warnings = dialogs.warnings;
  for (Diagnostic& w : FileGroupWarnings(setup)) warnings.push_back(std::move(w));
  return warnings;
}

}  // namespace qm::builder
