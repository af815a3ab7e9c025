#include "script/compiled_script.h"

#include "script/script_error.h"

namespace qm {

const char* const kHeaderRebuildText = "Unable to obtain command headers. Please rebuild your project.";
const char* const kWebMediaDigestsMarker = "KUVO-WEBMEDIA-SHA256";

static const std::string& LineAt(const std::vector<std::string>& list, size_t index) {
  if (index >= list.size()) ThrowListIndexError(static_cast<long>(index));
  return list[index];
}

const std::string& CompiledScript::CommandName(size_t index) const { return LineAt(commandNames, index); }
const std::string& CompiledScript::CommandGuid(size_t index) const { return LineAt(commandGuids, index); }

bool CompiledScript::IsDisabled(size_t index) const {
  return index < disabledFlags.size() && disabledFlags[index] == "C";
}

std::string CompiledScript::SourceFolder(size_t index) const {
  return index < sourceFolders.size() ? sourceFolders[index] : std::string();
}

std::string CompiledScript::SourceFile(size_t index) const {
  if (index >= sourceMap.size()) return {};
  const std::string& entry = sourceMap[index];
  size_t star = entry.find('*');
  if (star == std::string::npos) return {};
  return ExtractFileBaseName(std::string_view(entry).substr(0, star));
}

int32_t CompiledScript::SourceLine(size_t index) const {
  if (index >= sourceMap.size()) return 0;
  const std::string& entry = sourceMap[index];
  size_t star = entry.find('*');
  if (star == std::string::npos) return 0;
  return ParseInt32(std::string_view(entry).substr(star + 1)).value_or(0);
}

// Value after the first even-indexed entry equal to name in a list of pairs.
static const std::string* PairValue(const std::vector<std::string>& pairs, std::string_view name) {
  for (size_t i = 0; i + 1 < pairs.size(); i += 2)
    if (EqualsNoCase(pairs[i], name)) return &pairs[i + 1];
  return nullptr;
}

int64_t CompiledScript::ComponentSize(std::string_view name) const {
  const std::string* value = PairValue(componentSizes, name);
  return value ? ParseInt64(*value).value_or(0) : 0;
}

std::string CompiledScript::WebMediaPassword(std::string_view block) const {
  const std::string* value = PairValue(webMediaPasswords, block);
  return value ? *value : std::string();
}

std::string CompiledScript::WebMediaDigest(std::string_view block) const {
  const std::string* value = PairValue(webMediaDigests, block);
  return value ? *value : std::string();
}

bool CompiledScript::IsPluginCommand(std::string_view name) const {
  for (const std::string& plugin : pluginCommands)
    if (EqualsNoCase(plugin, name)) return true;
  return false;
}

std::string CompiledScript::CommandHeader(size_t index, bool nativeEngine, bool suppressErrors) const {
  if (nativeEngine) {
    const std::string& name = CommandName(index);
    if (name != "Install Files" && name != "Install Assembly" && name != "Install Service" &&
        name != "Install ODBC Driver")
      return {};
  }
  // The list alternates header and index; an index text is only meaningful at an
  // odd position, so a header that happens to look like a number never matches.
  for (size_t hit : commandHeaders.IndicesOf(std::to_string(index)))
    if (hit % 2 == 1) return commandHeaders[hit - 1];
  if (suppressErrors) return {};
  throw ScriptError(kHeaderRebuildText);
}

std::string CompiledScript::ExpandCompilerVariables(std::string_view text) const {
  // A variable whose value refers to itself would expand for ever: stop after a
  // fixed number of rounds, which is far deeper than any real chain of definitions.
  constexpr int kMaxRounds = 32;
  constexpr size_t kMaxLength = 1u << 20;
  std::string current(text);
  for (int round = 0; round < kMaxRounds; ++round) {
    if (current.find('#') == std::string::npos) return current;
    std::string result = current;
    for (size_t i = 0; i + 1 < compilerVariables.size(); i += 2) {
      result = ReplaceAllNoCase(result, "#" + compilerVariables[i] + "#", compilerVariables[i + 1]);
      if (result.size() > kMaxLength) return current;
    }
    if (result.find('#') == std::string::npos || result == current) return result;
    current = std::move(result);
  }
  return current;
}

bool CompiledScript::CompilerFlag(std::string_view name) const {
  return EqualsNoCase(ExpandCompilerVariables("#" + std::string(name) + "#"), "TRUE");
}

std::string Parameter(const ParameterSet& set, std::string_view guid, size_t k) {
  for (const HashedStringList* section : set) {
    long found = section->IndexOf(guid);
    if (found < 0) continue;
    // A parameter the block does not hold reads as empty: reading on would take the
    // next command's GUID and parameters as this command's.
    size_t at = static_cast<size_t>(found);
    return at + k < section->BlockEnd(at) ? (*section)[at + k] : std::string();
  }
  return {};
}

}  // namespace qm
