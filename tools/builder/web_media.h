// Web media in the builder. A setup of package layout 2 keeps the product's
// files in media folders that the setup brings into the installer cache before
// it installs: the file groups a "[web media NAME]" section names go into the
// archive NAME.7zip (written to "web\" of the output, for the vendor's web
// server), every other group ships as the offline media in "data\OFFLINE\".
// The compiled script gets each install command's media folder, the blocks'
// scrambled passwords, the URL lists of the "Web Media Block" commands and the
// SHA-256 of every archive, which the setup checks before extracting one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/build_progress.h"
#include "builder/compiled_script.h"
#include "builder/diagnostics.h"
#include "builder/setup_source.h"

namespace qm::builder {

// "web media NAME" (letter case ignored) -> NAME; nothing for another section name.
std::optional<std::string> WebMediaSection(std::string_view header);
// A "key = value" line of the block's section: "files" (group names, separated by
// commas), "url" (one per line, in the order they are tried) or "password".
void AddWebMediaValue(SetupSource& source, const std::string& block, const SourcePos& blockPos, const std::string& key,
                      const std::string& value, const SourcePos& pos, DiagnosticList& problems);
// After parsing: a "Web Media Block" command without URLs (parameter 2) gets
// those of its section, one per line ("$NEWLINE$" between them).
void CompleteWebMediaCommands(SetupSource& source, DiagnosticList& problems);

// The media folder a file group's files lie in below the data folder: empty
// unless layout 2, else its block's name or "OFFLINE", with "\".
std::string GroupMediaFolder(const SetupSource& source, std::string_view group);
// Whether a group's files go into a web media archive (not into data\).
bool ShipsOnTheWeb(const SetupSource& source, std::string_view group);

// Checks the blocks and fills the sections they change: the media folder of
// each command that copies files of a group (15) and the passwords (14).
void CompileWebMedia(const SetupSource& source, ScriptSections& sections, DiagnosticList& problems);

// A command that copies files of a block that no "Web Media Block" naming it
// precedes: the setup would fetch another block's archive.
std::vector<Diagnostic> WebMediaWarnings(const SetupSource& source);

struct WrittenBlock {
  std::string name;
  std::string sha256;
  uint64_t size = 0;
  std::vector<std::string> entries;  // paths below the data folder once extracted
};
// Writes every block's archive into folder (created) as NAME.7zip.
std::vector<WrittenBlock> WriteWebMediaArchives(const SetupSource& source, const std::filesystem::path& folder,
                                                const ProgressFn& progress = {});

// Records the archives' digests in the sections (written after the last one).
void RecordWebMediaDigests(const std::vector<WrittenBlock>& blocks, ScriptSections& sections);

}  // namespace qm::builder
