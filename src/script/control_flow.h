// Run-time block rules: If/Else If/Else/End branches, While/Repeat/For Each loops,
// Break/Continue, labels and the two Terminate commands. No jump table is built:
// matching commands are found by scanning the command list, skipping disabled and
// "Ignore" commands.
#pragma once

#include <string>
#include <string_view>

namespace qm {

class CommandTable;
class Interpreter;

void RegisterControlFlowCommands(CommandTable& table);

// Takes the next item of a For Each list: leading delimiters are dropped; the item
// is the text before the next delimiter (the rest follows it), or the whole text
// (the rest becomes the delimiter, so the next pass gives an empty item). An empty
// delimiter gives the whole text once.
std::string NextForEachItem(std::string& remaining, const std::string& delimiter);

}  // namespace qm
