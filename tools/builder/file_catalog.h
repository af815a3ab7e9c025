// The file catalog: the last section of the compiled script, which tells each
// install command (by its header id) which files of the data folder it installs.
// The builder reads it back to warn about files the setup will not find.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "builder/compiled_script.h"
#include "builder/diagnostics.h"

namespace qm::builder {

struct CatalogFile {
  std::string header;     // the group's header id; empty before the first group
  std::string path;       // relative to the data folder, "\" separated
  std::string companion;  // the value that goes with the file (a sub-folder, an assembly name...)
};

// The catalog's files, read as the native engine walks it: lines in pairs; a pair
// whose second line is "NEWHEADER" starts the group named by its first line, and
// the pairs after it are that group's files. A last unpaired line is ignored.
std::vector<CatalogFile> ReadCatalog(const std::vector<std::string>& catalog);

// A warning for each catalog file that dataFolder (the data folder as the setup
// ships it; it may not exist) does not hold and no web media block brings into
// it. Names compare ignoring letter case, as on Windows; catalog texts are in the
// project's code page. A warning stands at the command whose header owns the
// file's group (commandPositions is indexed like the script's commands), or at
// catalogPos when no command owns it.
// webMediaEntries: the paths (below the data folder) that the web media
// archives bring.
std::vector<Diagnostic> MissingCatalogFiles(const ScriptSections& sections,
                                            const std::vector<SourcePos>& commandPositions,
                                            const SourcePos& catalogPos,
                                            const std::filesystem::path& dataFolder,
                                            const std::vector<std::string>& webMediaEntries = {});

}  // namespace qm::builder
