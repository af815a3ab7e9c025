/*
 * Collects shortcut paths under a mutex and stamps them in batches. Add expands and appends a
 * path, and Paths returns a copy. Tick stamps the existing files from that copy with the lock
 * released, then retakes the lock to drop each stamped path, so paths queued in the meantime wait
 * for a later tick.
 */
#include "ui/mainwindow/pin_option_queue.h"

#include <algorithm>

namespace qm::ui {

void PinOptionQueue::Add(const TVariableManager& vars, const std::string& folder, const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  paths_.push_back(vars.ExpandPath(vars.Expand(folder + "\\" + name + ".lnk")));
}

std::vector<std::string> PinOptionQueue::Paths() const {
  std::lock_guard<std::mutex> hold(lock_);
  return paths_;
}

bool PinOptionQueue::Tick(bool windows8OrLater, const std::function<bool(const std::string&)>& exists,
                          const std::function<void(const std::string&)>& stamp) {
  if (!windows8OrLater) return false;
  // The stamping runs without the lock: threads may queue more meanwhile.
  std::vector<std::string> done;
  for (const std::string& path : Paths()) {
    if (!exists(path)) continue;
    stamp(path);
    done.push_back(path);
  }
  std::lock_guard<std::mutex> hold(lock_);
  for (const std::string& path : done) {
    // Each stamped entry removes one matching element, so a path queued twice appears twice in the
    // copy, is stamped twice and leaves the queue twice.
    auto at = std::find(paths_.begin(), paths_.end(), path);
    if (at != paths_.end()) paths_.erase(at);
  }
  return true;
}

}  // namespace qm::ui
