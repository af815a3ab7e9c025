#include "bootstrap/engine_services.h"

#include "bootstrap/installer_cache.h"
#include "commands/variable_commands.h"
#include "system/system_info.h"
#include "ui/host/wizard_dialogs.h"
#include "ui/messages/message_commands.h"
#include "ui/wizard/dialog_commands.h"

namespace qm {

std::string EngineServices::CacheBase(bool allUsers) {
  return qm::CacheBase(vars_, vars_.Get("PRODUCTCODE"), vars_.Get("REVISIONCODE"), allUsers);
}

bool EngineServices::WizardFetch(Interpreter& interpreter) { return ui::WizardFetch(interpreter); }

bool EngineServices::ProgressShown() { return ui::WizardProgressShown(); }

void EngineServices::RefreshProgress(const std::string& text, int percent) { ui::WizardRefreshProgress(text, percent); }

void EngineServices::FinalCleanup() { ui::ReleaseWizardDialogs(); }

CommandTable BuildCommandTable() {
  CommandTable table = MakeBaseCommandTable();
  RegisterVariableCommands(table);
  RegisterSystemInfoCommands(table);
  RegisterDialogCommands(table);
  RegisterMessageCommands(table);
  return table;
}

}  // namespace qm
