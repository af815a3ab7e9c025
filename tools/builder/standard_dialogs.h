// The standard wizard pages (welcome, license, destination, ...) that ship with
// the builder. A setup uses one by naming it in a "Display Dialog" command; when
// its support folder has no design of that name, the builder adds the standard
// design and its rules file to the resource archive, so no project has to copy
// them. A design in the support folder always wins, which is how an author
// adapts a standard page.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "builder/diagnostics.h"
#include "builder/setup_source.h"

namespace qm::builder {

// A file put into the resource archive from outside the support folder: a file
// to copy, or a text the build made.
struct ExtraResource {
  std::string entry;             // name inside the archive, "/" separated
  std::filesystem::path source;  // the file to copy, unless content is set
  std::optional<std::string> content;
};

// A dialog a setup shows: the name as the engine forms the design path from it
// (compiler variables expanded), and where the first command naming it stands.
struct DialogUse {
  std::string name;
  SourcePos pos;
};

// The dialogs of the enabled "Display Dialog" commands, each name once (names
// compare ignoring letter case, as Windows file names do), in script order.
// Disabled commands are never loaded, so they need no design.
std::vector<DialogUse> DialogsUsed(const SetupSource& source);

struct DialogResources {
  std::vector<ExtraResource> files;         // standard designs and rules files to add
  std::vector<std::string> supportDesigns;  // designs the support folder gives, as its entries name them
  std::vector<Diagnostic> warnings;         // dialogs the setup will fail to load at start
};

// Decides, for every dialog the script shows, where its design comes from.
// supportEntries are the support folder's entries (ResourceEntries); standardFolder
// is searched only when useStandard is set and a page is missing. Throws a
// BuildError when a standard page is needed and standardFolder does not hold it
// because the folder itself is missing.
DialogResources ResolveDialogs(const SetupSource& source, const std::vector<std::string>& supportEntries,
                               bool useStandard, const std::filesystem::path& standardFolder);

}  // namespace qm::builder
