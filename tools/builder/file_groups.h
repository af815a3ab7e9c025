// File groups: the product's files as a setup source lists them, and what the
// builder makes of them. A group is named in a section header "[files NAME]";
// each line names a file or a folder on the build machine (relative to the
// source file), optionally followed by "= " and a companion value: for "Install
// Files" the subfolder below the target folder, for "Install Assembly" the
// assembly name, for "Install ODBC Driver" the driver's setup file. A folder
// stands for every file below it, each in the companion subfolder plus its own
// folder below the listed one.
//
// A catalog command names its group in one of its parameters (parameter 1, or 2
// for "Install ODBC Driver", whose parameter 1 is the driver's name). The build
// lays every group out below "data\" beside the setup ("data\NAME\n\..." for the
// n-th line of the group) and writes the file catalog: for each catalog command,
// its command header followed by its group's files.
#pragma once

#include "builder/build_progress.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/diagnostics.h"
#include "builder/setup_source.h"

namespace qm::builder {

struct ScriptSections;

// "files NAME" (letter case ignored) -> NAME; nothing for another section name.
std::optional<std::string> FileGroupSection(std::string_view header);
// Adds a line of a group's section; mistakes go to problems.
void AddFileGroupLine(SetupSource& source, const std::string& group, const SourcePos& groupPos,
                      const std::string& path, const std::string& companion, const SourcePos& pos,
                      DiagnosticList& problems);

// The parameter (1-based) in which a command names its file group; nothing for
// a command that copies no files of the catalog.
std::optional<size_t> FileGroupParameter(std::string_view command);

// A file of a group as it is shipped.
struct LaidOutFile {
  std::string dataPath;  // below data\, "\" separated, UTF-8
  std::filesystem::path source;
  std::string companion;
  int64_t size = 0;
};

// Every group's files. Throws a SourceError for a missing file or folder, a
// group without files, and two files installed to the same place.
std::vector<std::pair<std::string, std::vector<LaidOutFile>>> LayOutFileGroups(const SetupSource& source);

// Writes the file catalog of the commands into sections, and the payload total
// when the project leaves it 0 (the bytes the commands copy and the weights of
// the other install-time commands). Throws a SourceError for a command naming a
// group that does not exist and for paths the code page cannot hold.
void CompileFileCatalog(const SetupSource& source, ScriptSections& sections);

// Catalog commands of a source that defines no file groups at all: they will
// copy nothing.
std::vector<Diagnostic> FileGroupWarnings(const SetupSource& source);

// Fills the staged data folder: the project's data folder (if any), the groups'
// files and the marker file named by the product code by which a maintenance
// run recognises its setup sources.
// Returns what it copied; progress is told of every file.
ContentCount WriteDataFolder(const std::filesystem::path& staged, const std::filesystem::path& dataFolder,
                             const SetupSource& source, const ProgressFn& progress = {});

}  // namespace qm::builder
