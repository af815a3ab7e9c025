// The resource archive (base name + ".res"): the project's support files (dialog
// designs, rules files, translations, images...) that the setup extracts into its
// support folder at start-up.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "builder/build_progress.h"
#include "builder/standard_dialogs.h"

namespace qm::builder {

// The entries of the archive for folder: every file and sub-folder below it, as
// paths relative to it with "/" separators, sorted by their bytes. Throws a
// BuildError for anything that is neither a file nor a folder.
std::vector<std::string> ResourceEntries(const std::filesystem::path& folder);

// Writes a 7z archive of folder (LZMA2, LZMA-compressed header) to archive, with
// the extra files added at their entry names. The output depends only on the
// entries' names and contents: entries are sorted and carry a fixed time and
// fixed permissions. An empty folder path and no extras give an archive without
// entries. Throws a BuildError naming the entry that failed, or an extra whose
// name the folder already holds. Reports each entry to progress; returns the
// files archived and their size before compression.
ContentCount WriteResourceArchive(const std::filesystem::path& folder, const std::filesystem::path& archive,
                                  const std::vector<ExtraResource>& extras = {}, const ProgressFn& progress = {});

}  // namespace qm::builder
