#include "script/compiled_script.h"

#include "script/script_error.h"
#include "script/trace_log.h"

namespace qm {

const char* const kHeaderRebuildText = "Unable to obtain command headers. Please rebuild your project.";
const char* const kWebMediaDigestsMarker = "KUVO-WEBMEDIA-SHA256";

namespace {

// A cyclic definition is the author's mistake: the trace names the text it was met
// in (compiler variables are build settings, never secrets).
void TraceExpansionCut(std::string_view text) {
  Trace().Write("      <CyclicCompilerVariable>" + std::string(text.substr(0, 200)) + "</CyclicCompilerVariable>");
}

}  // namespace

const std::string& CompiledScript::CommandName(size_t index) const {
  if (index >= commandNames.size()) ThrowListIndexError(static_cast<long>(index));
  return commandNames[index];
}

std::string_view CompiledScript::CommandGuid(size_t index) const { return commandGuids.At(index); }

bool CompiledScript::IsDisabled(size_t index) const {
  return index < disabledFlags.size() && disabledFlags[index] == "C";
}

std::string CompiledScript::SourceFolder(size_t index) const {
  return index < sourceFolders.size() ? std::string(sourceFolders[index]) : std::string();
}

std::string CompiledScript::SourceFile(size_t index) const {
  if (index >= sourceMap.size()) return {};
  std::string_view entry = sourceMap[index];
  size_t star = entry.find('*');
  if (star == std::string_view::npos) return {};
  return ExtractFileBaseName(entry.substr(0, star));
}

int32_t CompiledScript::SourceLine(size_t index) const {
  if (index >= sourceMap.size()) return 0;
  std::string_view entry = sourceMap[index];
  size_t star = entry.find('*');
  if (star == std::string_view::npos) return 0;
  return ParseInt32(entry.substr(star + 1)).value_or(0);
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
  const std::string text = std::to_string(index);
  long first = commandHeaders.IndexOf(text);
  if (first >= 0) {
    size_t at = static_cast<size_t>(first);
    if (at % 2 == 1) return std::string(commandHeaders[at - 1]);
    // The first equal line is a header that reads like this index: read on.
    for (size_t hit = at + 1; hit < commandHeaders.size(); ++hit)
      if (hit % 2 == 1 && commandHeaders[hit] == text) return std::string(commandHeaders[hit - 1]);
  }
  if (suppressErrors) return {};
  throw ScriptError(kHeaderRebuildText);
}

std::string CompiledScript::ExpandCompilerVariables(std::string_view text) const {
  // Each round replaces every reference once; a chain of definitions needs a round
  // per link, so without a cycle the text stops changing within one round per
  // variable. A text still changing after that holds a definition that reaches
  // itself: it is cut there, as is a text that outgrows any sensible value.
  constexpr size_t kMaxLength = 1u << 20;
  const size_t maxRounds = compilerVariables.size() / 2 + 2;
  std::string current(text);
  for (size_t round = 0; round < maxRounds; ++round) {
    if (current.find('#') == std::string::npos) return current;
    std::string result = current;
    for (size_t i = 0; i + 1 < compilerVariables.size(); i += 2) {
      result = ReplaceAllNoCase(result, "#" + compilerVariables[i] + "#", compilerVariables[i + 1]);
      if (result.size() > kMaxLength) {
        TraceExpansionCut(text);
        return current;
      }
    }
    if (result.find('#') == std::string::npos || result == current) return result;
    current = std::move(result);
  }
  TraceExpansionCut(text);
  return current;
}

bool CompiledScript::CompilerFlag(std::string_view name) const {
  return EqualsNoCase(ExpandCompilerVariables("#" + std::string(name) + "#"), "TRUE");
}

std::string CompiledScript::CommandParameter(size_t index, size_t k) const {
  if (index >= parameterBlocks.size()) return Parameter(Parameters(), CommandGuid(index), k);
  const ParameterBlock& block = parameterBlocks[index];
  if (block.at == ParameterBlock::kNone || block.at + k >= block.end) return {};
  return std::string(parameters[block.at + k]);
}

std::string Parameter(const ParameterSet& set, std::string_view guid, size_t k) {
  for (const HashedStringList* section : set) {
    long found = section->IndexOf(guid);
    if (found < 0) continue;
    // A parameter the block does not hold reads as empty: reading on would take the
    // next command's GUID and parameters as this command's.
    size_t at = static_cast<size_t>(found);
    return at + k < section->BlockEnd(at) ? std::string((*section)[at + k]) : std::string();
  }
  return {};
}

}  // namespace qm
