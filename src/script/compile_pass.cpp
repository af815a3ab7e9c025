#include "script/compile_pass.h"

#include <optional>
#include <unordered_set>
#include <vector>

#include "script/expression.h"
#include "script/text.h"

namespace qm {
namespace {

constexpr std::string_view kCompilationTag = "Compilation";
constexpr std::string_view kPersistMarker = "$KUVO$KUVO$";

// Names the engine itself sets before or while a script runs: a script may read
// them without assigning them first. KUVO_COMPRESSCACHE, KUVO_DISABLEROLLBACK and
// KUVO_DISABLEVISTARESTARTMANAGER are not the run-time option names (those have an
// underscore between the words): a script that tests an option by its run-time
// name assigns it first.
constexpr std::string_view kPredefinedNames[] = {
    "CHARSET_OVERRIDE", "KUVO_TIMEOUT", "GPOPATH", "SETUPPATH", "NATIVE_ENGINE", "NATIVE_OLDLOG",
    "NATIVE_LOGGING", "NATIVE_ROLLBACK", "NATIVE_ERROR", "NATIVE_OVERWRITE", "NATIVE_OVERWRITE_OLDER",
    "NATIVE_PROGRESS", "DELAYUNTIL_APPLYCHANGES", "KUVO_COMPRESSCACHE", "KUVO_DISABLEROLLBACK",
    "KUVO_DISABLEVISTARESTARTMANAGER", "IISHOST", "OVERRIDECACHE", "KUVOLOGO", "TIME", "DATE",
    "NEWINSTANCE", "SELECTED", "WINDOWHANDLE", "EXEDIR", "EXEFILE", "UNINSTALLLINK", "ENGINECACHE",
    "COPYWEBLOCK", "ABORT", "SILENT", "LOGGED", "CMDLINE", "REBOOTNOW", "SFXPATH", "SFXFILE",
    "LASTERROR", "PROGRESSMODE", "CUSTOM_TASKBAR_PROGRESS_ENABLED", "CUSTOM_TASKBAR_PROGRESS_PERCENT",
    "CUSTOM_TASKBAR_PROGRESS_MAX", "PROGRESSTEXT", "PROGRESS", "LICENSE", "USERNAME", "USERCOMPANY",
    "REBOOTCOMPUTER", "RUNAPP", "WIZARD", "VERSION", "TARGETDIR", "STARTMENU", "ADVERTISE", "ALLUSERS",
    "COMPLETE", "MINIMUM", "PERSONALIZED", "GLASS", "MODIFY", "REPAIR", "REMOVE", "DATADIR",
    "PRODUCTCODE", "REVISIONCODE", "ROOTDIR", "MAINTENANCE", "NEWLINE", "NEEDSUPGRADE",
    "RECOMMENDEDUPGRADE", "TITLE", "COMPANY", "TEMPDIR", "SUPPORTDIR", "MSIFILE", "LANGUAGE",
    "ABORTONERROR", "ABORTEDONERROR", "SAVEDATA",
};

// The texts users see when the pass rejects a script.
constexpr std::string_view kSuccess = "Script compiled successfully";
constexpr std::string_view kIfOutsideIf = "IF conditional closed outside of IF conditional scope";
constexpr std::string_view kIfOutsideLoop = "IF conditional closed outside of LOOP scope";
constexpr std::string_view kWhileOutsideWhile = "WHILE loop closed outside of WHILE loop scope";
constexpr std::string_view kWhileOutsideOther =
    "WHILE loop closed outside of CONDITIONAL or REPEAT or FOR EACH loop scope";
constexpr std::string_view kRepeatOutsideRepeat = "REPEAT loop closed outside of REPEAT loop scope";
constexpr std::string_view kRepeatOutsideOther =
    "REPEAT loop closed outside of CONDITIONAL or WHILE or FOR EACH loop scope";
constexpr std::string_view kForEachOutsideForEach = "FOR EACH loop closed outside of FOR EACH loop scope";
constexpr std::string_view kForEachOutsideOther =
    "FOR EACH loop closed outside of CONDITIONAL or REPEAT or WHILE loop scope";
constexpr std::string_view kForEachReused = "FOR EACH variable re-used inside nested FOR EACH loop";
constexpr std::string_view kOutsideLoop = " not allowed outside of LOOP scope";
constexpr std::string_view kLabelRedefined = "LABEL re-defined: ";
constexpr std::string_view kLabelUndefined = "LABEL undefined: ";
constexpr std::string_view kVariableRequired = "Variable required";
constexpr std::string_view kVariableNotDefined = "Variable not defined: ";
constexpr std::string_view kWebMediaName = "Web Media Block name must be a legal file name";
constexpr std::string_view kWebMediaUrl = "Web Media Block must have at least one download URL";
constexpr std::string_view kDeleteMode = "At least one delete mode must be selected";
constexpr std::string_view kInstallTarget =
    "A target folder must be specified for files that are being installed.\r"
    "The value $TARGETDIR$ represents the destination folder chosen by the user.";
constexpr std::string_view kExpressionSyntax =
    "Syntax error in expression. Please review the help topic \"Evaluate Expression\" for the "
    "correct syntax.";
constexpr std::string_view kDialogName = "Dialog name not specified";
constexpr std::string_view kForEachPredefined = "FOR EACH variable previously defined outside FOR EACH loop";
constexpr std::string_view kWizardContents = "Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP";

// The first error stops the pass; it travels to CompileScript as this exception.
struct CompileFailure {
  int64_t result;
  std::string message;
};

[[noreturn]] void Fail(size_t index, std::string message) {
  throw CompileFailure{static_cast<int64_t>(index), std::move(message)};
}

// Read access to the commands. A missing GUID or a parameter block that ends early
// reads as empty parameters, as for commands at run time: the pass judges the
// script, it does not fail on it.
class CommandView {
 public:
  explicit CommandView(const CompiledScript& script) : script_(script) {}

  size_t Count() const { return script_.commandNames.size(); }
  const std::string& Name(size_t i) const { return script_.commandNames[i]; }
  bool Enabled(size_t i) const { return !script_.IsDisabled(i); }

  std::string Param(size_t i, size_t k) const {
    if (i >= script_.commandGuids.size() || script_.commandGuids[i].empty()) return {};
    return script_.CommandParameter(i, k);
  }

 private:
  const CompiledScript& script_;
};

// The variable a command writes: "$NAME$" names NAME, anything else is taken as
// written; variables are created upper-cased.
std::string TargetName(std::string_view text) {
  if (text.size() >= 2 && text.front() == '$' && text.back() == '$') text = text.substr(1, text.size() - 2);
  return ToUpper(text);
}

// ---------------------------------------------------------------------------------
// Block structure. Each opener records the depths of the other kinds of block; its
// closer must find them unchanged, so that blocks of different kinds nest properly.

struct Depths {
  int64_t a = 0, b = 0, c = 0;
  bool operator==(const Depths&) const = default;
};

class BlockChecker {
 public:
  // Checks one enabled command; fails at its index.
  void Visit(size_t index, const std::string& name, const CommandView& view) {
    if (name == "If") {
      wizardOpen_ = 0;
      ++ifDepth_;
      ifStack_.push_back({whileDepth_, repeatDepth_, forDepth_});
    } else if (name == "Wizard Loop") {
      ++wizardOpen_;
    } else if (name == "End") {
      // The End of a wizard loop closes it and nothing else: wizard loops hold only
      // dialogs, so the first End after one is its own.
      if (wizardOpen_ > 0) {
        --wizardOpen_;
        return;
      }
      --ifDepth_;
      Close(index, ifStack_, {whileDepth_, repeatDepth_, forDepth_}, kIfOutsideIf, kIfOutsideLoop);
    } else if (name == "While") {
      ++whileOpened_;
      ++whileDepth_;
      whileStack_.push_back({ifDepth_, repeatDepth_, forDepth_});
    } else if (name == "Wend") {
      ++whileClosed_;
      --whileDepth_;
      Close(index, whileStack_, {ifDepth_, repeatDepth_, forDepth_}, kWhileOutsideWhile, kWhileOutsideOther);
    } else if (name == "Repeat") {
      ++repeatOpened_;
      ++repeatDepth_;
      repeatStack_.push_back({ifDepth_, whileDepth_, forDepth_});
    } else if (name == "Until") {
      ++repeatClosed_;
      --repeatDepth_;
      Close(index, repeatStack_, {ifDepth_, whileDepth_, forDepth_}, kRepeatOutsideRepeat, kRepeatOutsideOther);
    } else if (name == "For Each") {
      std::string variable = TargetName(view.Param(index, 1));
      if (forVariableSet_.count(variable)) Fail(index, std::string(kForEachReused));
      forVariableSet_.insert(variable);
      forVariables_.push_back(std::move(variable));
      ++forOpened_;
      ++forDepth_;
      forStack_.push_back({ifDepth_, repeatDepth_, whileDepth_});
    } else if (name == "Next") {
      ++forClosed_;
      --forDepth_;
      Close(index, forStack_, {ifDepth_, repeatDepth_, whileDepth_}, kForEachOutsideForEach, kForEachOutsideOther);
      forVariableSet_.erase(forVariables_.back());
      forVariables_.pop_back();
    } else if (name == "Break" || name == "Continue") {
      if (whileOpened_ == whileClosed_ && repeatOpened_ == repeatClosed_ && forOpened_ == forClosed_)
        Fail(index, name + std::string(kOutsideLoop));
    }
  }

 private:
  static void Close(size_t index, std::vector<Depths>& stack, const Depths& now, std::string_view noOpener,
                    std::string_view crossed) {
    if (stack.empty()) Fail(index, std::string(noOpener));
    Depths atOpen = stack.back();
    stack.pop_back();
    if (atOpen != now) Fail(index, std::string(crossed));
  }

  // Loops opened and closed so far: "Break" and "Continue" need an open loop.
  int64_t whileOpened_ = 0, whileClosed_ = 0;
  int64_t repeatOpened_ = 0, repeatClosed_ = 0, forOpened_ = 0, forClosed_ = 0;
  int64_t ifDepth_ = 0, whileDepth_ = 0, repeatDepth_ = 0, forDepth_ = 0;
  int64_t wizardOpen_ = 0;
  std::vector<Depths> ifStack_, whileStack_, repeatStack_, forStack_;
  std::vector<std::string> forVariables_;  // innermost last
  std::unordered_set<std::string> forVariableSet_;
};

std::string BalanceMessage(std::string_view closer, int64_t opened, int64_t closed) {
  if (opened == closed) return {};
  return std::string(opened > closed ? "Insufficient " : "Too many ") + std::string(closer) + " statements";
}

// The balance of each kind of block over the whole script, in the order End, Wend,
// Until, Next. It is judged before the nesting, so that a surplus or missing closer
// is reported as such rather than at whichever command first looks out of place.
void CheckBalance(const CommandView& view) {
  struct Kind {
    std::string_view closer;
    std::string_view openers[2];
    std::string_view closing;
    int64_t opened = 0, closed = 0;
  } kinds[] = {{"END", {"If", "Wizard Loop"}, "End"},
               {"WEND", {"While", ""}, "Wend"},
               {"UNTIL", {"Repeat", ""}, "Until"},
               {"NEXT", {"For Each", ""}, "Next"}};
  for (size_t i = 0; i < view.Count(); ++i) {
    if (!view.Enabled(i)) continue;
    const std::string& name = view.Name(i);
    for (Kind& kind : kinds) {
      if (name == kind.openers[0] || (!kind.openers[1].empty() && name == kind.openers[1])) ++kind.opened;
      if (name == kind.closing) ++kind.closed;
    }
  }
  for (const Kind& kind : kinds) {
    std::string message = BalanceMessage(kind.closer, kind.opened, kind.closed);
    if (!message.empty()) throw CompileFailure{kUnbalancedBlocks, std::move(message)};
  }
}

// ---------------------------------------------------------------------------------
// Labels: every "Label", disabled ones included, must be unique.

std::unordered_set<std::string> CollectLabels(const CommandView& view) {
  std::unordered_set<std::string> labels;
  for (size_t i = 0; i < view.Count(); ++i) {
    if (view.Name(i) != "Label") continue;
    std::string label = ToUpper(view.Param(i, 1));
    if (!labels.insert(label).second) Fail(i, std::string(kLabelRedefined) + label);
  }
  return labels;
}

// ---------------------------------------------------------------------------------
// Persisted variables are restored from the maintenance data before the script
// runs, so they count as defined from the first command on.

void DefinePersistedVariables(const CommandView& view, TVariableManager& store) {
  for (size_t i = 0; i < view.Count(); ++i) {
    if (view.Name(i) != "Set Variable") continue;
    std::string target = view.Param(i, 1);
    size_t marker = target.find(kPersistMarker);
    if (marker == std::string::npos || target.substr(marker + kPersistMarker.size()) != "TRUE") continue;
    std::string name = TargetName(std::string_view(target).substr(0, marker));
    if (!store.Exists(name)) store.DefineVariable(name, "", kCompilationTag);
  }
}

// ---------------------------------------------------------------------------------
// Parameter checks.

// A result variable the command writes: parameter `param` of `command`.
struct ResultRule {
  std::string_view command;
  size_t param;
  bool required;
};

// "Run Program" writes its exit code to parameter 5 and "Get IIS Property" its value
// to parameter 6; those are the variables later commands read.
constexpr ResultRule kResultRules[] = {
    {"Get Folder Location", 1, true},   {"Get INI File Settings", 1, true},
    {"Get XML File Settings", 1, true}, {"Check File Version", 1, true},
    {"Get System Settings", 1, true},   {"Get OS or SP Level", 1, true},
    {"Check Registry", 1, true},        {"Does File/Folder Exist", 1, true},
    {"Localization Variable", 1, true}, {"Get Temporary File", 1, true},
    {"Get IIS Property", 6, true},      {"Is MSI Setup Installed", 2, true},
    {"Read from Text File", 2, true},   {"Evaluate Expression", 2, true},
    {"Evaluate XPath Query", 3, true},  {"Find All Files", 4, true},
    {"Extract 7Zip Archive", 3, false}, {"Read from Text File", 3, false},
    {"Run Light Mode Setup", 2, false}, {"Run Program", 5, false},
    {"Run Program As", 8, false},
};

// A name usable as a file name: no path separators, wildcards, quotes, pipes or
// control characters. The block's archive is the data folder + name + ".7zip".
bool IsLegalFileName(std::string_view name) {
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

class ParameterChecker {
 public:
  ParameterChecker(const CommandView& view, TVariableManager& store,
                   const std::unordered_set<std::string>& labels)
      : view_(view), store_(store), labels_(labels) {}

  void Check(size_t i) {
    index_ = i;
    const std::string& name = view_.Name(i);
    std::vector<std::string> results;  // defined once every check of the command passed

    for (const ResultRule& rule : kResultRules) {
      if (rule.command != name) continue;
      std::string target = Param(rule.param);
      if (target.empty()) {
        if (rule.required) Fail(i, std::string(kVariableRequired));
        continue;
      }
      results.push_back(std::move(target));
    }

    if (name == "Set Variable") {
      std::string target = Param(1);
      size_t marker = target.find(kPersistMarker);
      if (marker != std::string::npos) target.erase(marker);
      if (target.empty()) Fail(i, std::string(kVariableRequired));
      results.push_back(std::move(target));
    } else if (name == "Mathematics") {
      std::string op = Param(3);
      if (op != "13" && op != "14") {
        std::string target = Param(4);
        if (target.empty()) Fail(i, std::string(kVariableRequired));
        results.push_back(std::move(target));
      }
    } else if (name == "Parse String") {
      std::string first = Param(3), second = Param(4);
      if (first.empty() && second.empty()) Fail(i, std::string(kVariableRequired));
      for (std::string* target : {&first, &second})
        if (!target->empty()) results.push_back(std::move(*target));
    } else if (name == "Web Media Block") {
      std::string block = Param(1);
      if (!IsLegalFileName(block)) Fail(i, std::string(kWebMediaName));
      if (!block.empty() && Param(2).empty()) Fail(i, std::string(kWebMediaUrl));
    } else if (name == "Convert Path" || name == "Convert Case" || name == "Extract Path") {
      std::string variable = Param(1);  // changed in place under this very name
      if (!store_.Exists(variable)) Fail(i, std::string(kVariableNotDefined) + variable);
    } else if (name == "If" || name == "Else If" || name == "While" || name == "Until") {
      CheckCondition();
    } else if (name == "Delete Files") {
      if (!IsTrue(Param(3)) && !IsTrue(Param(4))) Fail(i, std::string(kDeleteMode));
    } else if (name == "Install Files") {
      if (Param(3).empty()) Fail(i, std::string(kInstallTarget));
    } else if (name == "Evaluate Expression") {
      if (!IsValidExpression(Param(1))) Fail(i, std::string(kExpressionSyntax));
    } else if (name == "Display Dialog") {
      if (Param(1).empty()) Fail(i, std::string(kDialogName));
      std::string variable = Param(2);
      if (!variable.empty()) results.push_back(std::move(variable));
    } else if (name == "For Each") {
      std::string variable = Param(1);
      if (variable.empty()) Fail(i, std::string(kVariableRequired));
      std::string loopName = TargetName(variable);
      if (store_.Exists(loopName)) Fail(i, std::string(kForEachPredefined));
      // The loop variable exists only inside the loop's body.
      forEachStack_.push_back(loopName);
      results.push_back(std::move(variable));
    } else if (name == "Next") {
      if (!forEachStack_.empty()) {
        store_.RemoveVariable(forEachStack_.back());
        forEachStack_.pop_back();
      }
    } else if (name == "GoTo Label") {
      std::string label = ToUpper(Param(1));
      if (!labels_.count(label)) Fail(i, std::string(kLabelUndefined) + label);
    }

    for (const std::string& target : results) store_.DefineVariable(TargetName(target), "", kCompilationTag);
  }

 private:
  std::string Param(size_t k) const { return view_.Param(index_, k); }

  // Kind "5" tests whether a variable exists, so only the other kinds must name a
  // variable the script defines; a value that is a single reference must, too.
  void CheckCondition() {
    std::string variable = Param(1);
    if (variable.empty()) Fail(index_, std::string(kVariableRequired));
    if (Param(2) == "5") return;
    std::string name = NameOrAsWritten(variable);
    if (!store_.Exists(name)) Fail(index_, std::string(kVariableNotDefined) + name);
    std::string value = Param(3);
    std::string reference = StripName(value);
    if (!reference.empty() && !store_.Exists(reference)) Fail(index_, std::string(kVariableNotDefined) + value);
  }

  const CommandView& view_;
  TVariableManager& store_;
  const std::unordered_set<std::string>& labels_;
  size_t index_ = 0;
  std::vector<std::string> forEachStack_;  // innermost last
};

// Between a "Wizard Loop" and the next "End" only dialogs (and comments) may stand:
// the wizard's Back and Next move through that list.
void CheckWizardLoops(const CommandView& view) {
  bool inside = false;
  for (size_t i = 0; i < view.Count(); ++i) {
    if (!view.Enabled(i)) continue;
    const std::string& name = view.Name(i);
    if (!inside) {
      inside = name == "Wizard Loop";
    } else if (name == "End") {
      inside = false;
    } else if (name != "Display Dialog" && name != "Comment" && name != "Ignore") {
      Fail(i, std::string(kWizardContents));
    }
  }
}

}  // namespace

CompileResult CompileScript(const CompiledScript& script, TVariableManager& store) {
  CommandView view(script);
  try {
    store.Clear();
    for (std::string_view name : kPredefinedNames) store.DefineVariable(name, "", kCompilationTag);

    CheckBalance(view);
    BlockChecker blocks;
    for (size_t i = 0; i < view.Count(); ++i)
      if (view.Enabled(i)) blocks.Visit(i, view.Name(i), view);

    std::unordered_set<std::string> labels = CollectLabels(view);
    DefinePersistedVariables(view, store);

    ParameterChecker parameters(view, store, labels);
    for (size_t i = 0; i < view.Count(); ++i)
      if (view.Enabled(i)) parameters.Check(i);

    CheckWizardLoops(view);
  } catch (const CompileFailure& failure) {
    return {failure.result, failure.message};
  }
  return {kCompiledOk, std::string(kSuccess)};
}

}  // namespace qm
