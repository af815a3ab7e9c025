/*
 * Maps a framework choice to a folder. The install root is read once; then the policy rows are
 * tried in order, and the first allowed row whose policy key exists gives root + version + "\".
 * Each choice's answer, found or empty, is kept in folders_ under the mutex.
 */
#include "system/dotnet_framework.h"

#include "script/text.h"

namespace qm {

namespace {

struct PolicyRow {
  FrameworkChoice only;
  std::string_view policy;
  std::string_view version;
};
// Newest takes the first row whose key exists, so the order prefers 4.0, then 2.0, then 1.1.
constexpr PolicyRow kPolicies[] = {
    {FrameworkChoice::V4, "v4.0", kFramework4},
    {FrameworkChoice::V2, "v2.0", kFramework2},
    {FrameworkChoice::V11, "v1.1", kFramework11},
};

}  // namespace

std::string FrameworkToolPath(std::string_view windowsFolder, std::string_view version, std::string_view tool) {
  return WithTrailingBackslash(windowsFolder) + "Microsoft.NET\\Framework\\" + std::string(version) + "\\" +
         std::string(tool);
}

std::string FrameworkLocator::Folder(FrameworkChoice choice) {
  std::lock_guard<std::mutex> guard(lock_);
  auto kept = folders_.find(choice);
  if (kept != folders_.end()) return kept->second;
  if (!rootRead_) {
    std::string root = registry_.InstallRoot();
    root_ = root.empty() ? root : WithTrailingBackslash(root);
    rootRead_ = true;
  }
  std::string folder;
  if (!root_.empty()) {
    for (const PolicyRow& row : kPolicies) {
      // A single-version choice tests only its own row; for example, Newest with only the v2.0 key
      // gives root + "v2.0.50727\".
      if (choice != FrameworkChoice::Newest && choice != row.only) continue;
      if (registry_.PolicyKeyExists(row.policy)) {
        folder = root_ + std::string(row.version) + "\\";
        break;
      }
    }
  }
  // Empty answers are kept too, so a choice that found nothing is never looked up again.
  folders_[choice] = folder;
  return folder;
}

}  // namespace qm
