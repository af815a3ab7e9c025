// The compiled setup script once loaded: the global lists of the run and the
// accessors through which the engine reaches a command's name, flags, parameters,
// source position and the project-wide values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/command_names.h"
#include "script/line_list.h"
#include "script/string_list.h"

namespace qm {

// The parameter sections searched by Parameter(), in order. The loader puts the
// script's own parameter section in it as its only member.
using ParameterSet = std::vector<const HashedStringList*>;

// The big lists (one line per command or more) are views into the one copy of the
// script's text; the small sections are plain strings.
struct CompiledScript {
  CommandNameList commandNames;            // section 1
  LineList commandGuids;                   // section 2
  HashedStringList parameters;             // section 3; Parameter() reads "$DOLLAR$" lines as "$"
  LineList disabledFlags;                  // section 4
  std::string productCode;                 // 5
  std::string title;                       // 6
  std::vector<std::string> pluginCommands; // 7
  std::string publisher;                   // 8
  std::string contact;                     // 9
  std::string helpLink;                    // 10
  std::string updateLink;                  // 11
  std::string comments;                    // 12
  std::string version;                     // 13
  std::vector<std::string> webMediaPasswords;  // 14, pairs
  LineList sourceFolders;                      // 15
  int32_t layout = 0;                          // 16
  std::vector<std::string> componentSizes;     // 17, pairs
  std::string revisionCode;                    // 18
  std::vector<std::string> webMediaFileMap;    // 19, triples
  bool languageSelection = false;              // 20
  std::string defaultLanguage;                 // 21
  HashedStringList commandHeaders;             // 22, pairs (header, index)
  std::vector<std::string> compilerVariables;  // 23, pairs
  int32_t codePage = 0;                        // 24
  LineList sourceMap;                          // 25
  int64_t payloadTotal = 0;                    // 26
  std::vector<std::string> nativeFiles;        // 27
  // After section 27, when the script has it: the marker line
  // kWebMediaDigestsMarker, then pairs (web media block name, SHA-256 of its
  // archive in hexadecimal) up to a "$" line. Scripts without it load as before.
  std::vector<std::string> webMediaDigests;

  // Where each command's parameter block lies in `parameters`: the line of its
  // GUID and the end of its block. The loader finds them once; a script put
  // together otherwise has none, and its commands look their GUIDs up.
  struct ParameterBlock {
    static constexpr uint32_t kNone = UINT32_MAX;
    uint32_t at = kNone;
    uint32_t end = 0;
  };
  std::vector<ParameterBlock> parameterBlocks;

  size_t CommandCount() const { return commandNames.size(); }
  // Line index of the parallel lists; a list-index failure past their end.
  const std::string& CommandName(size_t index) const;
  std::string_view CommandGuid(size_t index) const;
  bool IsDisabled(size_t index) const;  // flag text is exactly "C"
  std::string SourceFolder(size_t index) const;  // empty past the end

  ParameterSet Parameters() const { return ParameterSet{&parameters}; }
  // Parameter k of the command at index, as Parameter() reads it through the
  // command's GUID.
  std::string CommandParameter(size_t index, size_t k) const;

  // Source position of a command for messages: file name without folder and
  // extension, and the 0-based line (messages show line + 1).
  std::string SourceFile(size_t index) const;
  int32_t SourceLine(size_t index) const;

  int64_t ComponentSize(std::string_view name) const;
  std::string WebMediaPassword(std::string_view block) const;
  // The recorded SHA-256 (hexadecimal) of a web media block's archive; empty when
  // the script records none.
  std::string WebMediaDigest(std::string_view block) const;
  bool IsPluginCommand(std::string_view name) const;

  // The 8-hex-digit header of an install-time command. With the native engine on,
  // only the four commands that carry files have one. Fails with the rebuild text
  // when none is recorded, unless failures are suppressed (then empty).
  std::string CommandHeader(size_t index, bool nativeEngine, bool suppressErrors) const;

  // Replaces "#NAME#" references by the values of the script's compiler variables,
  // again on the result while it changes and still holds "#". A definition that
  // reaches itself again is cut (with a trace line); any chain of others expands
  // fully, up to a bound on the length of the result.
  std::string ExpandCompilerVariables(std::string_view text) const;
  // Whether a compiler variable expands to "TRUE" (ignoring case).
  bool CompilerFlag(std::string_view name) const;
};

// Parameter k of the command whose GUID is guid: the line k positions after the first
// line equal to the GUID in the first member that holds it; k = 0 is the GUID itself.
// Empty when no member holds the GUID or the command's block has fewer lines.
std::string Parameter(const ParameterSet& set, std::string_view guid, size_t k);

extern const char* const kHeaderRebuildText;
extern const char* const kWebMediaDigestsMarker;

}  // namespace qm
