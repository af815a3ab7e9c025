// The compiled script: the plain-text file of 27 sections that the engine's loader
// reads. Compiling turns a SetupSource into the sections (code page conversion,
// command ids, defaults); rendering writes them out with CR LF line ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "builder/setup_source.h"

namespace qm::builder {

// Every section in file order, as 8-bit text in the project's code page. Lists of
// pairs or triples are flat: name, value, name, value...
struct ScriptSections {
  std::vector<std::string> commandNames;       // 1
  std::vector<std::string> commandGuids;       // 2
  std::vector<std::string> parameterLines;     // 3: per command its GUID, then its parameters
  std::vector<std::string> disabledFlags;      // 4: "C" or empty
  std::string productCode;                     // 5
  std::string title;                           // 6
  std::vector<std::string> pluginCommands;     // 7
  std::string publisher;                       // 8
  std::string contact;                         // 9
  std::string helpLink;                        // 10
  std::string updateLink;                      // 11
  std::string comments;                        // 12
  std::string version;                         // 13
  std::vector<std::string> webMediaPasswords;  // 14: block name, scrambled password
  std::vector<std::string> sourceFolders;      // 15: one per command
  int32_t layout = 1;                          // 16
  std::vector<std::string> componentSizes;     // 17: name, bytes
  std::string revisionCode;                    // 18
  std::vector<std::string> webMediaFileMap;    // 19: archive, path inside, destination
  bool languageSelection = false;              // 20
  std::string defaultLanguage;                 // 21
  std::vector<std::string> commandHeaders;     // 22: header id, command index
  std::vector<std::string> compilerVariables;  // 23: name, value
  int32_t codePage = 1252;                     // 24
  std::vector<std::string> sourceMap;          // 25: path "*" 0-based line, one per command
  int64_t payloadTotal = 0;                    // 26
  std::vector<std::string> nativeFiles;        // 27
  // After section 27, behind its marker line: pairs (web media block, SHA-256 of
  // its archive). Written only when there are web media archives.
  std::vector<std::string> webMediaDigests;
};

// The text a parameter line holds for a value: a lone "$" would end the section,
// so it is written as "$DOLLAR$" (the loader reads it back as "$").
std::string EscapeParameter(std::string value);

// The path recorded in the source map for a source file: as the author named it,
// with "/" written as "\" (the engine shows the file name part of it).
std::string SourceMapPath(const std::string& file);

// Compiles source. Throws a SourceError naming every text the code page cannot hold
// and every source path that cannot go into the source map.
ScriptSections CompileScript(const SetupSource& source);
// The same, adding those mistakes to problems instead of throwing (such texts are
// then incomplete).
ScriptSections CompileScript(const SetupSource& source, DiagnosticList& problems);

// The file text. Throws a BuildError when an item would corrupt the layout: a line
// break inside an item, or a list item that is exactly "$".
std::string RenderScript(const ScriptSections& sections);

}  // namespace qm::builder
