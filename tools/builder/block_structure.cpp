/*
 * Pairs the opening, separating and closing commands of a script's blocks, each kind of block on
 * its own stack. A fixed table maps each kind to its opener names and its closer name.
 * KindOpenedBy, KindClosedBy and CloserOf read that table, and MatchBlocks walks the commands
 * once. Disabled commands are skipped, closers without a match are collected, and "Else If" and
 * "Else" are attached to the innermost open If.
 */
#include "builder/block_structure.h"

#include <array>

namespace qm::builder {

namespace {

struct KindNames {
  BlockKind kind;
  std::array<std::string_view, 2> openers;
  std::string_view closer;
};

// CloserOf indexes this table by the enum value, so the rows must stay in the order of BlockKind.
// An empty name pads a kind that has only one opener.
constexpr KindNames kKinds[] = {
    {BlockKind::End, {"If", "Wizard Loop"}, "End"},
    {BlockKind::Wend, {"While", ""}, "Wend"},
    {BlockKind::Until, {"Repeat", ""}, "Until"},
    {BlockKind::Next, {"For Each", ""}, "Next"},
};

bool IsSeparator(std::string_view command) { return command == "Else If" || command == "Else"; }

}  // namespace

std::optional<BlockKind> KindOpenedBy(std::string_view command) {
  // An empty command would otherwise match the empty padding opener of "While", "Repeat" or "For
  // Each".
  if (command.empty()) return std::nullopt;
  for (const KindNames& k : kKinds)
    if (command == k.openers[0] || command == k.openers[1]) return k.kind;
  return std::nullopt;
}

std::optional<BlockKind> KindClosedBy(std::string_view command) {
  for (const KindNames& k : kKinds)
    if (command == k.closer) return k.kind;
  return std::nullopt;
}

std::string_view CloserOf(BlockKind kind) { return kKinds[static_cast<size_t>(kind)].closer; }

bool IsBlockCommand(std::string_view command) {
  return KindOpenedBy(command) || KindClosedBy(command) || IsSeparator(command) || command == "Break" ||
         command == "Continue";
}

BlockMatch MatchBlocks(const std::vector<Command>& commands) {
  BlockMatch match;
  // Because each kind keeps its own stack, with "If" at 0, "While" at 1 and "End" at 2, the If's
  // stack gets block 0 and the While's stack gets block 1. The "End" then pops block 0, so
  // blocks[0].closer becomes 2 while block 1 stays kNoCommand.
  std::array<std::vector<size_t>, std::size(kKinds)> open;  // per kind: indices into match.blocks
  for (size_t i = 0; i < commands.size(); ++i) {
    const Command& c = commands[i];
    // A disabled command neither opens nor closes a block, just as the engine counts them.
    if (c.disabled) continue;
    if (std::optional<BlockKind> kind = KindOpenedBy(c.name)) {
      open[static_cast<size_t>(*kind)].push_back(match.blocks.size());
      // The closer starts as kNoCommand and keeps that value when the block is never closed.
      match.blocks.push_back({i, {}, kNoCommand});
    } else if (std::optional<BlockKind> kind = KindClosedBy(c.name)) {
      std::vector<size_t>& stack = open[static_cast<size_t>(*kind)];
      if (stack.empty()) {
        // A closer without an open block of its kind is recorded here and does not stop the
        // matching.
        match.strayClosers.push_back(i);
        continue;
      }
      match.blocks[stack.back()].closer = i;
      stack.pop_back();
    } else if (IsSeparator(c.name)) {
      // A branch of the innermost open If; one inside a wizard loop belongs to none.
      std::vector<size_t>& stack = open[static_cast<size_t>(BlockKind::End)];
      // Only an innermost End-kind block that is an "If" takes the separator; under a "Wizard
      // Loop" it is dropped.
      if (!stack.empty() && commands[match.blocks[stack.back()].opener].name == "If")
        match.blocks[stack.back()].separators.push_back(i);
    }
  }
  return match;
}

}  // namespace qm::builder
