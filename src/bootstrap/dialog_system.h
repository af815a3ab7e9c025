// How start-up reaches the dialog host: it initialises it with the support folder
// (which also creates the hidden main window) and preloads every dialog design a
// "Display Dialog" command uses. The engine's is the wizard's dialog system
// (ui/host/wizard_dialogs.h); this default reads nothing.
#pragma once

#include <string>

namespace qm {

class DialogSystem {
 public:
  virtual ~DialogSystem() = default;
  virtual void Initialise(const std::string& supportFolder) { (void)supportFolder; }
  // Loads a design under the dialog key (the command's index in decimal). A design
  // that cannot be loaded throws; start-up reports it as a run-time error.
  virtual void Preload(const std::string& key, const std::string& designPath) { (void)key, (void)designPath; }
};

}  // namespace qm
