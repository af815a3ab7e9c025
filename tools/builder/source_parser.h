// Reads a setup source (the readable form an author writes) into a SetupSource.
// The format is described in docs/source-format.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/setup_source.h"

namespace qm::builder {

// Parses text; file is the name used in messages and positions. Throws a SourceError
// holding every mistake found. Command names are checked against the built-in and
// the declared plug-in names; block structure and parameters are left to the
// engine's own check (script_check.h).
SetupSource ParseSetupSource(std::string_view text, const std::string& file);

// The same, adding the mistakes to problems instead of throwing: the result holds
// whatever could be read, so that later checks can report their own mistakes in
// the same run.
SetupSource ParseSetupSource(std::string_view text, const std::string& file, DiagnosticList& problems);

// The sections of a file that holds translation sections only (the translations
// the tool chain ships with the standard pages); mistakes go to problems.
std::vector<TranslationSection> ParseTranslationsFile(std::string_view text, const std::string& file,
                                                     DiagnosticList& problems);

// Reads and parses the file at path (messages name it as given).
SetupSource LoadSetupSource(const std::string& path);

// A size written as decimal bytes or with a unit: "1048576", "12 KB", "3MB", "2 GB".
// Units are binary (1 KB = 1024 bytes) and case-insensitive; nothing when malformed,
// negative or beyond 64 bits.
std::optional<int64_t> ParseSize(std::string_view text);

}  // namespace qm::builder
