#include "builder/script_check.h"

#include <optional>
#include <set>
#include <string_view>

#include "builder/block_structure.h"
#include "builder/compiled_script.h"
#include "script/compile_pass.h"
#include "script/script_error.h"
#include "script/script_loader.h"
#include "script/text.h"

namespace qm::builder {

namespace {

// Rounds of the pass one check may run: every round neutralises one command, and
// each reported error costs at most two of them; the rest are for cascades that
// are not reported.
constexpr size_t kMaxRounds = 4 * kMaxReportedErrors;

bool IsCondition(std::string_view command) {
  return command == "If" || command == "Else If" || command == "While" || command == "Until";
}

// The pass's result for the script as the engine loads it: compiled, written out
// and read back by the engine's own loader.
qm::CompileResult RunPass(const SetupSource& source, qm::TVariableManager& symbols) {
  DiagnosticList ignored;  // texts the code page lacks are reported by the build itself
  std::string text = RenderScript(CompileScript(source, ignored));
  qm::CompiledScript script;
  try {
    script = qm::ParseScript(text);
  } catch (const qm::ScriptError& e) {
    throw BuildError(std::string("the compiled script cannot be read back: ") + e.what());
  }
  return qm::CompileScript(script, symbols);
}

// The engine's message as one line of a terminal.
std::string OneLine(std::string message) {
  for (char& c : message)
    if (c == '\r' || c == '\n') c = ' ';
  return message;
}

// The command behind a balance error ("Insufficient END statements": the block
// left open; "Too many END statements": the closer with nothing to close), and what
// to say about it. Nothing when the message is not one of those.
std::optional<std::pair<size_t, std::string>> BalanceCulprit(const std::vector<Command>& commands,
                                                             const std::string& message) {
  const bool missing = message.rfind("Insufficient ", 0) == 0;
  const bool surplus = message.rfind("Too many ", 0) == 0;
  if (!missing && !surplus) return std::nullopt;
  BlockMatch match = MatchBlocks(commands);
  for (BlockKind kind : {BlockKind::End, BlockKind::Wend, BlockKind::Until, BlockKind::Next}) {
    const std::string closer(CloserOf(kind));
    if (message.find(" " + ToUpper(closer) + " ") == std::string::npos) continue;
    if (missing) {
      // The innermost block left open: the last opener of the kind without a closer.
      for (auto it = match.blocks.rbegin(); it != match.blocks.rend(); ++it) {
        const Command& opener = commands[it->opener];
        if (it->closer == kNoCommand && KindOpenedBy(opener.name) == kind)
          return std::make_pair(it->opener, "this \"" + opener.name + "\" has no \"" + closer + "\"");
      }
    } else {
      for (size_t stray : match.strayClosers)
        if (KindClosedBy(commands[stray].name) == kind)
          return std::make_pair(stray, "this \"" + closer + "\" closes no block");
    }
  }
  return std::nullopt;
}

class Checker {
 public:
  Checker(const SetupSource& source, bool sourceComplete, DiagnosticList& problems)
      : work_(source), sourceComplete_(sourceComplete), problems_(problems) {}

  bool Run(qm::TVariableManager& symbols) {
    qm::CompileResult first = RunPass(work_, symbols);
    qm::CompileResult r = first;
    for (size_t round = 0; round < kMaxRounds && !problems_.full(); ++round) {
      if (pending_ && !Settle(r)) {
        r = RunPass(work_, symbols);
        continue;
      }
      if (r.result == qm::kCompiledOk || !Neutralise(r)) break;
      r = RunPass(work_, symbols);
    }
    // Whatever the rounds did, a rejected script is never reported clean.
    if (first.result != qm::kCompiledOk && reported_ == 0 && sourceComplete_) {
      size_t index = static_cast<size_t>(first.result);
      Report(index < work_.commands.size() ? index : kNoCommand, first.message);
    }
    return first.result == qm::kCompiledOk;
  }

 private:
  // A condition or loop was given harmless parameters after error pending_. When
  // the pass now gets past it, the error was about those parameters: report it.
  // When the same error recurs, it is about the block structure: report it (unless
  // the structure is already broken) and set the command aside. Returns false
  // when the pass must run again before r can be looked at.
  bool Settle(const qm::CompileResult& r) {
    Pending p = *pending_;
    pending_.reset();
    if (r.result != static_cast<int64_t>(p.index) || r.message != p.message) {
      Report(p.index, p.message);
      return true;
    }
    if (!structureBroken_) Report(p.index, p.message);
    SetAside(p.index);
    return false;
  }

  // Changes the scratch copy so that the next run of the pass gets past r;
  // reports r unless that waits for the next run. False when nothing can be done.
  bool Neutralise(const qm::CompileResult& r) {
    if (r.result == qm::kUnbalancedBlocks) {
      std::optional<std::pair<size_t, std::string>> culprit = BalanceCulprit(work_.commands, r.message);
      if (!culprit) {
        Report(kNoCommand, r.message);
        return false;
      }
      if (!structureBroken_ && sourceComplete_) Report(culprit->first, r.message + ": " + culprit->second);
      SetAside(culprit->first);
      return true;
    }
    if (r.result < 0 || static_cast<size_t>(r.result) >= work_.commands.size()) {
      Report(kNoCommand, r.message);
      return false;
    }
    const size_t index = static_cast<size_t>(r.result);
    Command& command = work_.commands[index];
    if ((IsCondition(command.name) || command.name == "For Each") && defused_.insert(index).second) {
      Defuse(command, index);
      pending_ = Pending{index, r.message};
      return true;
    }
    if (!(IsBlockCommand(command.name) && structureBroken_)) Report(index, r.message);
    SetAside(index);
    return true;
  }

  // Parameters the pass accepts: a condition that tests whether a variable exists
  // (which needs no variable to be set), a loop over a variable no other loop uses.
  void Defuse(Command& command, size_t index) {
    if (command.parameters.size() < 2) command.parameters.resize(2);
    if (command.name == "For Each") {
      command.parameters[0] = "QUILLBUILD_CHECK_LOOP_" + std::to_string(index);
    } else {
      if (command.parameters[0].empty()) command.parameters[0] = "QUILLBUILD_CHECK";
      command.parameters[1] = "5";
    }
  }

  void SetAside(size_t index) {
    Command& command = work_.commands[index];
    if (IsBlockCommand(command.name)) structureBroken_ = true;
    command.name = "Comment";
  }

  void Report(size_t index, const std::string& message) {
    SourcePos pos = index == kNoCommand || index >= work_.commands.size() ? SourcePos{FileName(), SourcePos::kNoLine}
                                                                         : work_.commands[index].pos;
    if (!reportedAt_.insert({pos.line, message}).second) return;
    problems_.Add(pos, OneLine(message));
    ++reported_;
  }

  std::string FileName() const { return work_.commands.empty() ? std::string() : work_.commands.front().pos.file; }

  struct Pending {
    size_t index;
    std::string message;
  };

  SetupSource work_;  // the scratch copy
  bool sourceComplete_;
  DiagnosticList& problems_;
  std::optional<Pending> pending_;
  std::set<size_t> defused_;
  std::set<std::pair<int, std::string>> reportedAt_;
  bool structureBroken_ = false;
  size_t reported_ = 0;
};

}  // namespace

bool CheckScript(const SetupSource& source, bool sourceComplete, DiagnosticList& problems,
                 qm::TVariableManager& symbols) {
  return Checker(source, sourceComplete, problems).Run(symbols);
}

}  // namespace qm::builder
