#include "script/control_flow.h"

#include "script/command_table.h"
#include "script/conditions.h"
#include "script/interpreter.h"
#include "script/script_error.h"


namespace qm {

namespace {

constexpr int kScanPumpInterval = 313;  // commands scanned between two message pumps

bool Counted(const Interpreter& in, size_t index) {
  const CompiledScript& s = in.Script();
  return !s.IsDisabled(index) && s.CommandName(index) != "Ignore";
}

[[noreturn]] void ScanFailed(const std::string& what) {
  throw ScriptError("Block structure error: " + what + " not found before the end of the script");
}

bool IsLoopOpener(const std::string& name) { return name == "While" || name == "Repeat" || name == "For Each"; }
bool IsLoopCloser(const std::string& name) { return name == "Wend" || name == "Until" || name == "Next"; }

const char* CloserOf(const std::string& opener) {
  if (opener == "While") return "Wend";
  if (opener == "Repeat") return "Until";
  return "Next";
}

const char* OpenerOf(const std::string& closer) {
  if (closer == "Wend") return "While";
  if (closer == "Until") return "Repeat";
  return "For Each";
}

// Scans forward from index from for target, skipping whole inner loops; returns the
// target's index. The closers still awaited are kept on a list, not on the call
// stack, so loops nested any depth cannot exhaust it.
size_t JumpForward(Interpreter& in, size_t from, const std::string& target) {
  const CompiledScript& s = in.Script();
  std::vector<const char*> awaited;  // closers of the inner loops being skipped, innermost last
  int scanned = 0;
  for (size_t i = from; i < s.CommandCount(); ++i) {
    if (++scanned % kScanPumpInterval == 0) in.Pump();
    if (!Counted(in, i)) continue;
    const std::string& name = s.CommandName(i);
    if (awaited.empty() ? name == target : name == awaited.back()) {
      if (awaited.empty()) return i;
      awaited.pop_back();
    } else if (IsLoopOpener(name)) {
      awaited.push_back(CloserOf(name));
    }
  }
  ScanFailed("\"" + target + "\"");
}

// Scans backward from index from for target, skipping whole inner loops.
size_t JumpBackward(Interpreter& in, size_t from, const std::string& target) {
  const CompiledScript& s = in.Script();
  std::vector<const char*> awaited;  // openers of the inner loops being skipped, innermost last
  int scanned = 0;
  for (size_t i = from + 1; i-- > 0;) {
    if (++scanned % kScanPumpInterval == 0) in.Pump();
    if (!Counted(in, i)) continue;
    const std::string& name = s.CommandName(i);
    if (awaited.empty() ? name == target : name == awaited.back()) {
      if (awaited.empty()) return i;
      awaited.pop_back();
    } else if (IsLoopCloser(name)) {
      awaited.push_back(OpenerOf(name));
    }
  }
  ScanFailed("\"" + target + "\"");
}

bool Condition(Interpreter& in) {
  const std::string& guid = in.CurrentGuid();
  ConditionParams c;
  c.variable = in.Services().Translate(guid, 1, in.Param(1));
  c.kind = in.Param(2);
  c.value = in.Services().Translate(guid, 2, in.Param(3));
  c.negation = in.Param(4);
  return TestCondition(c, in.Vars());
}

// --- If blocks --------------------------------------------------------------

void HandleIf(Interpreter& in) {
  if (Condition(in))
    ++in.ifDepth_;
  else
    in.skipToBranch_ = true;
}

void HandleElseIf(Interpreter& in) {
  if (in.branchScanStop_) {  // reached by a false branch: test this one
    in.branchScanStop_ = false;
    HandleIf(in);
  } else {  // the chosen branch ends here
    in.skipToEnd_ = true;
  }
}

void HandleElse(Interpreter& in) { in.skipToEnd_ = true; }

void HandleEnd(Interpreter& in) {
  if (in.endPending_) {
    in.endPending_ = false;
    return;
  }
  if (in.ifDepth_ > 0) --in.ifDepth_;
}

// --- Loops --------------------------------------------------------------------

void HandleWhile(Interpreter& in) {
  if (Condition(in)) {
    in.loopStack_.push_back({"While", in.CurrentIndex()});
  } else {
    in.next_ = JumpForward(in, in.CurrentIndex() + 1, "Wend") + 1;
  }
}

void PopLoop(Interpreter& in) {
  if (!in.loopStack_.empty()) in.loopStack_.pop_back();
}

void HandleWend(Interpreter& in) {
  in.next_ = JumpBackward(in, in.CurrentIndex() - 1, "While");
  PopLoop(in);
}

void HandleRepeat(Interpreter& in) { in.loopStack_.push_back({"Repeat", in.CurrentIndex()}); }

void HandleUntil(Interpreter& in) {
  bool done = Condition(in);
  PopLoop(in);  // the Repeat pushes its entry again when it runs once more
  if (!done) in.next_ = JumpBackward(in, in.CurrentIndex() - 1, "Repeat");
}

ForEachState* FindForEach(Interpreter& in, size_t opener) {
  for (ForEachState& state : in.forEach_)
    if (state.opener == opener) return &state;
  return nullptr;
}

void DropForEach(Interpreter& in, size_t opener, bool removeVariable) {
  for (auto it = in.forEach_.begin(); it != in.forEach_.end(); ++it) {
    if (it->opener != opener) continue;
    if (removeVariable) in.Vars().RemoveVariable(it->variable);
    in.forEach_.erase(it);
    return;
  }
}

void HandleForEach(Interpreter& in) {
  size_t self = in.CurrentIndex();
  ForEachState* state = FindForEach(in, self);
  if (!state) {
    in.loopStack_.push_back({"For Each", self});
    ForEachState fresh;
    fresh.variable = NameOrAsWritten(in.Param(1));
    fresh.delimiter = in.Vars().Expand(in.Param(2));
    fresh.remaining = in.Vars().Expand(in.Param(3));
    fresh.opener = self;
    in.forEach_.push_back(std::move(fresh));
    state = &in.forEach_.back();
  }
  std::string item = NextForEachItem(state->remaining, state->delimiter);
  if (!item.empty()) {
    in.Vars().SetVariable(state->variable, item, "For Each Action");
    return;
  }
  in.next_ = JumpForward(in, self + 1, "Next") + 1;
  PopLoop(in);
  DropForEach(in, self, true);
}

void HandleNext(Interpreter& in) { in.next_ = JumpBackward(in, in.CurrentIndex() - 1, "For Each"); }

void HandleBreak(Interpreter& in) {
  if (in.loopStack_.empty()) throw ScriptError("Break outside of a loop");
  LoopEntry loop = in.loopStack_.back();
  in.next_ = JumpForward(in, in.CurrentIndex() + 1, CloserOf(loop.kind)) + 1;
  if (loop.kind == "For Each") DropForEach(in, loop.opener, true);
  PopLoop(in);
}

void HandleContinue(Interpreter& in) {
  if (in.loopStack_.empty()) throw ScriptError("Continue outside of a loop");
  LoopEntry loop = in.loopStack_.back();
  in.next_ = JumpBackward(in, in.CurrentIndex() - 1, loop.kind);
  // While and Repeat push their entry again when they run; a For Each that runs
  // again keeps its entry.
  if (loop.kind != "For Each") PopLoop(in);
}

// --- Jumps and ends -------------------------------------------------------------

void HandleGoToLabel(Interpreter& in) {
  std::string label = ToUpper(in.Param(1));
  long target = -1;
  for (size_t i = 0; i + 1 < in.labels_.size(); i += 2)
    if (in.labels_[i] == label) {
      target = ParseInt32(in.labels_[i + 1]).value_or(-1);
      break;
    }
  if (target < 0) throw ScriptError("LABEL undefined: " + label);
  size_t at = static_cast<size_t>(target);
  // Loops that do not enclose the label are left for good: their stack entries and
  // For Each states would otherwise steer later Break/Continue/For Each wrongly.
  while (!in.loopStack_.empty()) {
    const LoopEntry& loop = in.loopStack_.back();
    bool encloses = false;
    if (loop.opener < at) {
      try {
        encloses = at < JumpForward(in, loop.opener + 1, CloserOf(loop.kind));
      } catch (const ScriptError&) {
        encloses = false;
      }
    }
    if (encloses) break;
    if (loop.kind == "For Each") DropForEach(in, loop.opener, false);
    in.loopStack_.pop_back();
  }
  in.next_ = at;
  in.ifDepth_ = 0;
  in.skipToBranch_ = in.skipToEnd_ = in.endPending_ = in.branchScanStop_ = false;
  in.wizardLoopActive_ = false;
}

void HandleTerminateInstall(Interpreter& in) { in.EndRun(); }

void HandleTerminateWithExitCode(Interpreter& in) {
  in.SetExitCode(ParseInt32(in.Vars().Expand(in.Param(1))).value_or(0));
  in.EndRun();
}

}  // namespace

std::string NextForEachItem(std::string& remaining, const std::string& delimiter) {
  if (delimiter.empty()) {
    std::string item = std::move(remaining);
    remaining.clear();
    return item;
  }
  while (remaining.compare(0, delimiter.size(), delimiter) == 0) remaining.erase(0, delimiter.size());
  size_t at = remaining.find(delimiter);
  std::string item;
  if (at != std::string::npos) {
    item = remaining.substr(0, at);
    remaining.erase(0, at + delimiter.size());
  } else {
    item = std::move(remaining);
    remaining = delimiter;
  }
  return item;
}

void RegisterControlFlowCommands(CommandTable& table) {
  const CommandEffect v = CommandEffect::VariablesOnly;
  table.Add("If", HandleIf, v);
  table.Add("Else If", HandleElseIf, v);
  table.Add("Else", HandleElse, v);
  table.Add("End", HandleEnd, v);
  table.Add("While", HandleWhile, v);
  table.Add("Wend", HandleWend, v);
  table.Add("Repeat", HandleRepeat, v);
  table.Add("Until", HandleUntil, v);
  table.Add("For Each", HandleForEach, v);
  table.Add("Next", HandleNext, v);
  table.Add("Break", HandleBreak, v);
  table.Add("Continue", HandleContinue, v);
  table.Add("GoTo Label", HandleGoToLabel, v);
  table.Add("Terminate Install", HandleTerminateInstall, v);
  table.Add("Terminate with Exit Code", HandleTerminateWithExitCode, v);
}

// Loop head, block skipping: after a false If/Else If scan to the next branch of the
// block; when a chosen branch reached Else/Else If, scan to the block's End.
void Interpreter::SkipBlocks() {
  if (!skipToBranch_ && !skipToEnd_) return;
  bool toBranch = skipToBranch_;
  skipToBranch_ = skipToEnd_ = false;
  int level = 0;
  int scanned = 0;
  for (size_t i = next_; i < script_.CommandCount(); ++i) {
    if (++scanned % kScanPumpInterval == 0) Pump();
    if (!Counted(*this, i)) continue;
    const std::string& name = script_.CommandName(i);
    if (name == "If" || name == "Wizard Loop") {
      ++level;
      continue;
    }
    if (name == "End") {
      if (level > 0) {
        --level;
        continue;
      }
      // The End closes this block: it is consumed here, not executed again.
      next_ = i + 1;
      if (!toBranch && ifDepth_ > 0) --ifDepth_;
      return;
    }
    if (!toBranch || level > 0) continue;
    if (name == "Else") {
      next_ = i + 1;
      ++ifDepth_;  // the Else branch runs and its End closes it
      return;
    }
    if (name == "Else If") {
      next_ = i;
      branchScanStop_ = true;
      return;
    }
  }
  ScanFailed("\"End\"");
}

}  // namespace qm
