// The process-wide variable store: case-insensitive names, string values, one lock
// shared by the interpreter and every worker thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "script/text.h"

namespace qm {

// Source tags of internal assignments. Commands use their name + " Action".
namespace tag {
inline constexpr std::string_view kPreInitialization = "Pre-Initialization";
inline constexpr std::string_view kInitialization = "Initialization";
inline constexpr std::string_view kBootstrap = "Bootstrap";
inline constexpr std::string_view kCommandLine = "Inject Override Command Line";
inline constexpr std::string_view kFailedCacheOverride = "Failed Cache Override";
inline constexpr std::string_view kShowDesign = "ShowDesign";
inline constexpr std::string_view kHideDialog = "Hide Dialog";
inline constexpr std::string_view kCancelState = "Cancel State";
}  // namespace tag

using Assignment = std::pair<std::string, std::string>;  // (NAME, value)

class TVariableManager {
 public:
  // Plain store operations; each holds the lock for its whole duration.
  void Put(std::string_view name, std::string_view value);
  std::string Get(std::string_view name) const;
  bool Exists(std::string_view name) const;
  void Remove(std::string_view name);
  void Clear();
  size_t Count() const;
  // All entries as comma text alternating name and value; Restore puts them back
  // (replacing everything) in one locked step.
  std::string Snapshot() const;
  void Restore(std::string_view commaText);

  // Reference expansion ("$NAME$" -> value, rescanning inserted values).
  std::string Expand(std::string_view text) const;
  // Like Expand, but every inserted value (itself fully expanded) is enclosed in
  // double quotes with its own double quotes doubled, so a value can never end the
  // quoted text it lands in.
  std::string ExpandQuoted(std::string_view text) const;
  // Expand, then fold doubled backslashes (keeping a UNC prefix).
  std::string ExpandPath(std::string_view text) const;

  // Assignment rules. DefineVariable is used by internal code to create or set a
  // variable; SetVariable by commands, dialogs and threads. In silent mode neither
  // overwrites a value given on the command line unless the tag is the command
  // line's own.
  void DefineVariable(std::string_view name, std::string_view value, std::string_view sourceTag);
  void SetVariable(std::string_view name, std::string_view value, std::string_view sourceTag);
  std::string GetVariable(std::string_view name) const { return Get(name); }
  void RemoveVariable(std::string_view name);

  // Start-up state the assignment rules consult.
  void SetCommandLineAssignments(std::vector<Assignment> assignments);
  const std::vector<Assignment>& CommandLineAssignments() const { return commandLine_; }
  void SetSilent(bool silent) { silent_ = silent; }
  bool Silent() const { return silent_; }
  // Applies the command-line assignments in order with the command line's tag.
  void ApplyCommandLineAssignments();

  // Bounds of expansion: a value that refers back to itself is expanded at most this
  // many levels deep, and one expansion performs at most this many substitutions.
  static constexpr int kMaxExpansionDepth = 32;
  static constexpr int kMaxSubstitutions = 4096;
  static constexpr size_t kMaxExpandedLength = 8u << 20;

 private:
  std::string ExpandImpl(std::string_view text, bool quoted, int& substitutions) const;
  bool Lookup(std::string_view name, std::string& value) const;
  bool IsProtected(std::string_view upperName, std::string_view sourceTag) const;

  mutable std::mutex lock_;
  std::unordered_map<std::string, std::string, NoCaseHash, NoCaseEqual> values_;
  std::vector<Assignment> commandLine_;  // set once at start-up, before any thread
  std::atomic<bool> silent_{false};
};

// The one store of the process.
TVariableManager& Variables();

bool IsTrue(std::string_view text);
const char* BoolText(bool flag);
// "$NAME$" -> "NAME"; anything else -> "".
std::string StripName(std::string_view text);
// "$NAME$" -> "NAME"; anything else as written.
std::string NameOrAsWritten(std::string_view text);
std::string NewlinesToBreaks(std::string_view text);
std::string BreaksToNewlines(std::string_view text);

}  // namespace qm
