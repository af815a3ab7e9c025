// The process-wide variable store: case-insensitive names, string values, one lock
// shared by the interpreter and every worker thread.
#pragma once

#include <atomic>
#include <cstdint>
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

  // Change tracking, so that values derived from variables are computed again only
  // when their inputs changed. Every write, creation or removal of a variable gives
  // it a new stamp (0: absent). Writes to watched names also advance the watched
  // generation, so one comparison tells whether any of them changed. Names stay
  // watched across Clear().
  uint64_t Stamp(std::string_view name) const;
  void Watch(std::string_view name);
  uint64_t WatchedGeneration() const { return watchedGeneration_.load(std::memory_order_acquire); }

  // Reference expansion ("$NAME$" -> value, rescanning inserted values). A reference
  // met again inside its own expansion is a cycle: it stays as written (with a trace
  // line). Anything else expands fully, up to kMaxExpandedLength of output.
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

  // Bounds of expansion: the output, and the text inserted on the way (values made
  // only of references to empty values produce nothing but still cost work).
  static constexpr size_t kMaxExpandedLength = 8u << 20;
  static constexpr size_t kMaxInsertedText = 4 * kMaxExpandedLength;

 private:
  struct Entry {
    std::string value;
    uint64_t stamp = 0;
    bool watched = false;
  };
  struct ExpandState;
  std::string ExpandImpl(std::string_view text, bool quoted, ExpandState& state) const;
  bool Lookup(std::string_view name, std::string& value) const;
  bool IsProtected(std::string_view upperName, std::string_view sourceTag) const;
  void Stamped(Entry& entry);  // under the lock
  void ReportCut(std::string_view name, const char* why) const;

  mutable std::mutex lock_;
  std::unordered_map<std::string, Entry, NoCaseHash, NoCaseEqual> values_;
  std::unordered_map<std::string, bool, NoCaseHash, NoCaseEqual> watched_;  // name -> true
  uint64_t stampCounter_ = 0;
  std::atomic<uint64_t> watchedGeneration_{1};
  mutable std::unordered_map<std::string, bool, NoCaseHash, NoCaseEqual> reportedCuts_;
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
