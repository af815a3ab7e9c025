// The script commands of the wizard: "Display Dialog" (bind a page, show it,
// store its result), "Hide Dialog", and "Wizard Loop", whose block the
// interpreter walks with Next and Back instead of command by command.
#pragma once

#include "script/command_table.h"
#include "script/interpreter.h"

namespace qm::ui {

void RegisterDialogCommands(CommandTable& table);

// The interpreter's fetch while a wizard loop is active: moves from the current
// command in the wizard's direction to the next dialog, or to the loop's End
// (which then closes the loop). False when it found nothing to move to.
bool WizardFetch(Interpreter& interpreter);

}  // namespace qm::ui

namespace qm {
using ui::RegisterDialogCommands;
}  // namespace qm
