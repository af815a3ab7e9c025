// Shortcuts whose Start-screen pin option must be stamped ("do not pin on
// install"). The installer and the native engine queue them from their
// threads as they create them; a timer of the hidden main window stamps every
// queued shortcut whose file exists and keeps the others for the next tick,
// so shortcuts made later are stamped as soon as they appear.
//
// The queue has its own lock. Queuing expands the path while holding it, so
// that lock is always taken before the variable store's, never after.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "script/variables.h"

namespace qm::ui {

class PinOptionQueue {
 public:
  // Appends folder + "\" + name + ".lnk", expanded and path-normalised.
  void Add(const TVariableManager& vars, const std::string& folder, const std::string& name);
  std::vector<std::string> Paths() const;

  // One tick of the timer. Before Windows 8 nothing is stamped and the timer
  // stops for good (false). Otherwise every queued path whose file exists is
  // stamped (a failing stamp is ignored) and leaves the queue; returns true.
  bool Tick(bool windows8OrLater, const std::function<bool(const std::string&)>& exists,
            const std::function<void(const std::string&)>& stamp);

 private:
  mutable std::mutex lock_;
  std::vector<std::string> paths_;
};

}  // namespace qm::ui
