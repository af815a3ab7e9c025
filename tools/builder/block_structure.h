// Blocks of a setup script as its author sees them: the commands that open a
// block, that separate its branches and that close it. Whether a script's blocks
// are well formed is the engine's own check to say (script_check.h); this view
// points at the command behind an error that belongs to no single command (a
// missing "End"), and finds branches that hold nothing but disabled commands.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "builder/setup_source.h"

namespace qm::builder {

// The kinds of block, each named after its closer: "If" and "Wizard Loop" end at
// "End", "While" at "Wend", "Repeat" at "Until", "For Each" at "Next".
enum class BlockKind { End, Wend, Until, Next };

std::optional<BlockKind> KindOpenedBy(std::string_view command);
std::optional<BlockKind> KindClosedBy(std::string_view command);
std::string_view CloserOf(BlockKind kind);

// Whether a command takes part in block structure: opens, separates or closes a
// block, or leaves a loop ("Break", "Continue").
bool IsBlockCommand(std::string_view command);

inline constexpr size_t kNoCommand = static_cast<size_t>(-1);

struct Block {
  size_t opener = kNoCommand;       // command index
  std::vector<size_t> separators;  // "Else If" and "Else" of an If block, in order
  size_t closer = kNoCommand;       // kNoCommand: never closed
};

struct BlockMatch {
  std::vector<Block> blocks;          // in the order of their openers
  std::vector<size_t> strayClosers;   // closers that found no open block of their kind
};

// Matches the enabled commands' openers and closers, each kind of block on its
// own, the way the engine counts them: a closer closes the innermost open block
// of its kind.
BlockMatch MatchBlocks(const std::vector<Command>& commands);

}  // namespace qm::builder
