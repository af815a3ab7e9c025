#include "commands/bracketed_commands_win32.h"

#include "script/interpreter.h"
#include "win32/fs_redirection.h"

namespace qm {

void BracketCommands(CommandTable& table, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const CommandHandler* found = table.Find(name);
    if (!found) continue;
    CommandHandler inner = *found;
    table.Add(name, [inner](Interpreter& in) {
      win32::FsRedirectionBracket bracket(in.bitnessMode);
      inner(in);
    });
  }
}

}  // namespace qm
