/*
 * Warns about branches whose only acting commands are disabled. It walks the blocks that
 * MatchBlocks pairs up and scans each stretch between a block's opener, its separators and its
 * closer. Where nothing enabled acts in a stretch, it adds a warning at the stretch's first
 * disabled command.
 */
#include "builder/disabled_branches.h"

#include <string>
#include <string_view>

#include "builder/block_structure.h"

namespace qm::builder {

namespace {

// Commands that do nothing when the script runs.
bool DoesNothing(std::string_view command) {
  return command == "Comment" || command == "Ignore" || command == "Code Folding Region" ||
         command == "Compiler Variable End";
}

}  // namespace

std::vector<Diagnostic> DisabledBranchWarnings(const SetupSource& source) {
  const std::vector<Command>& commands = source.commands;
  std::vector<Diagnostic> warnings;
  for (const Block& block : MatchBlocks(commands).blocks) {
    // A block without a closer has no end to scan up to, so it is skipped.
    if (block.closer == kNoCommand) continue;
    std::vector<size_t> bounds{block.opener};
    bounds.insert(bounds.end(), block.separators.begin(), block.separators.end());
    bounds.push_back(block.closer);
    const Command& opener = commands[block.opener];
    for (size_t b = 0; b + 1 < bounds.size(); ++b) {
      size_t firstDisabled = kNoCommand;
      bool acts = false;
      // The scan stops at the first enabled command that acts, and an enabled nested opener
      // counts. E.g. If, Comment, ~Set Variable, Else: the Comment is skipped and firstDisabled
      // becomes the Set Variable. Since acts stays false, that branch is warned about.
      for (size_t i = bounds[b] + 1; i < bounds[b + 1] && !acts; ++i) {
        if (DoesNothing(commands[i].name)) continue;
        if (!commands[i].disabled) acts = true;
        else if (firstDisabled == kNoCommand) firstDisabled = i;
      }
      // A branch that is empty or holds only comments has no disabled command to point at, so it
      // draws no warning.
      if (acts || firstDisabled == kNoCommand) continue;
      const std::string where = "the \"" + opener.name + "\" on line " + std::to_string(opener.pos.line + 1);
      const bool oneBranch = block.separators.empty();
      warnings.push_back({commands[firstDisabled].pos,
                          "\"" + commands[firstDisabled].name + "\" is disabled with \"~\" and is all that " +
                              (oneBranch ? where : "this branch of " + where) + " holds: the " +
                              (oneBranch ? "block" : "branch") + " does nothing"});
    }
  }
  return warnings;
}

}  // namespace qm::builder
