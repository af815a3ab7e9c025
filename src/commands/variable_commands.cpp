#include "commands/variable_commands.h"

#include <algorithm>
#include <memory>

#include "commands/ansi_case.h"
#include "commands/command_context.h"
#include "commands/convert_path.h"
#include "commands/extract_path.h"
#include "commands/mathematics.h"
#include "commands/parse_string.h"
#include "commands/replace_string.h"
#include "script/expression.h"
#include "script/interpreter.h"
#include "script/script_error.h"

namespace qm {

namespace {

constexpr std::string_view kAbortTag = "Set Variable Tricke";
constexpr int kDefaultDownloadTimeout = 10;  // seconds

// NATIVE_LOGGING names the base path of the native engine's logs. A change to
// another base first hands the pending log entries to the location in force; a
// base that cannot hold the logs is not taken.
std::string NativeLoggingValue(Interpreter& in, const std::string& current, const std::string& requested) {
  if (requested == current || EqualsNoCase(requested, "FALSE")) return requested;
  RunServices& services = in.Services();
  if (requested.empty()) {
    services.FlushNativeLog();
    return requested;
  }
  if (!services.PrepareNativeLogBase(requested)) return {};
  services.FlushNativeLog();
  return requested;
}

// What a few engine variables do besides holding their value. The value in force
// after the assignment counts (in silent mode the command line's value may have
// been kept).
void ApplySideEffects(Interpreter& in, const std::string& name) {
  TVariableManager& vars = in.Vars();
  if (EqualsNoCase(name, "ABORT")) {
    vars.SetVariable("KUVO_IsCancelled", vars.Get("ABORT"), kAbortTag);
  } else if (EqualsNoCase(name, "KUVO_TIMEOUT")) {
    in.GetSession().downloadTimeout = ParseInt32(vars.Get("KUVO_TIMEOUT")).value_or(kDefaultDownloadTimeout);
  } else if (EqualsNoCase(name, "PROGRESS") || EqualsNoCase(name, "PROGRESSTEXT")) {
    if (in.Services().ProgressShown()) {
      int percent = ParseInt32(vars.Get("PROGRESS")).value_or(0);
      in.Services().RefreshProgress(vars.Get("PROGRESSTEXT"), std::clamp(percent, 0, 100));
    }
  }
}

void SetVariableCommand(Interpreter& in) {
  CommandContext ctx(in);
  std::string value = ctx.Vars().Expand(in.Services().Translate(in.CurrentGuid(), 1, ctx.Raw(2)));
  SetVariableTarget target = SplitPersistMarker(ctx.Raw(1));
  std::string name = ctx.EnsureVariable(NameOrAsWritten(target.name));
  if (name.empty()) return;
  if (EqualsNoCase(name, "NATIVE_LOGGING")) value = NativeLoggingValue(in, ctx.Get(name), value);
  ctx.Set(name, value);
  if (target.persist) AddPersistedVariable(in.persistedVariables, name);
  ApplySideEffects(in, name);
}

void LocalizationVariable(Interpreter& in) {
  CommandContext ctx(in);
  std::string name = ctx.TargetStripped(1);
  if (name.empty()) return;
  std::string key = "CODEGEAR$" + name + "$CODEGEAR";
  ctx.Set(name, ctx.Vars().Expand(in.Services().Translate(key, 1, ctx.Raw(2))));
}

void GetEnvironment(Interpreter& in, VariablePlatform& platform) {
  CommandContext ctx(in);
  std::string name = ctx.Expanded(1);
  std::string target = ctx.TargetStripped(2);
  std::string result;
  if (!name.empty()) {
    result = platform.ExpandEnvironment("%" + name + "%");
  } else {
    for (const std::string& entry : platform.EnvironmentEntries()) {
      if (!result.empty()) result += "$NEWLINE$";
      result += entry;
    }
  }
  ctx.Set(target, result);
}

void GetTemporaryFile(Interpreter& in, VariablePlatform& platform) {
  CommandContext ctx(in);
  std::string target = ctx.TargetStripped(1);
  std::string folder = in.GetSession().tempFolder;
  if (folder.empty()) folder = ctx.Get("TEMPDIR");
  std::string error;
  std::optional<std::string> path = platform.CreateTempFile(folder, "zyr", error);
  if (!path) throw ScriptError("Failed to create a temporary file in \"" + folder + "\": " + error);
  ctx.Set(target, *path);
}

void ParseStringCommand(Interpreter& in) {
  CommandContext ctx(in);
  StringParts parts =
      ParseString(ctx.PathExpanded(1), ctx.PathExpanded(2), ctx.Raw(5), ctx.Bool(6), ctx.Bool(7));
  if (!ctx.Raw(3).empty()) ctx.Set(ctx.TargetAsWritten(3), parts.first);
  if (!ctx.Raw(4).empty()) ctx.Set(ctx.TargetAsWritten(4), parts.second);
}

void ReplaceStringCommand(Interpreter& in) {
  CommandContext ctx(in);
  std::string name = ctx.TargetStripped(1);
  std::optional<std::string> result =
      ReplaceString(ctx.Get(name), ctx.Expanded(2), ctx.Expanded(3), ctx.Bool(4), ctx.Bool(5));
  if (result) ctx.Set(name, *result);
}

void ConvertCase(Interpreter& in) {
  CommandContext ctx(in);
  std::string name = ctx.TargetAsWritten(1);
  std::string value = NormalisePath(ctx.Vars(), ctx.Get(name));
  ctx.Set(name, ctx.Bool(2) ? ToUpperAnsi(value) : ToLowerAnsi(value));
}

void ConvertPathCommand(Interpreter& in, VariablePlatform& platform) {
  CommandContext ctx(in);
  std::string name = ctx.TargetAsWritten(1);
  std::string value = NormalisePath(ctx.Vars(), ctx.Get(name));
  std::string setupPath = NormalisePath(ctx.Vars(), ctx.Get("SETUPPATH"));
  ctx.Set(name, ConvertPath(value, setupPath, ctx.Bool(2), platform));
}

void ExtractPath(Interpreter& in) {
  CommandContext ctx(in);
  std::string name = ctx.TargetAsWritten(1);
  std::string value = NormalisePath(ctx.Vars(), ctx.Get(name));
  ctx.Set(name, ExtractPathPart(value, ctx.Integer(2)));
}

void MathematicsCommand(Interpreter& in, RandomGenerator& generator) {
  CommandContext ctx(in);
  std::string result = Mathematics(ctx.Expanded(1), ctx.Expanded(2), ctx.Raw(3), generator);
  ctx.Set(ctx.TargetAsWritten(4), result);
}

void EvaluateExpressionCommand(Interpreter& in) {
  CommandContext ctx(in);
  std::string result = EvaluateExpression(ctx.Vars().ExpandQuoted(ctx.Raw(1)));
  ctx.Set(ctx.TargetAsWritten(2), result);
}

void Set64BitMode(Interpreter& in) {
  CommandContext ctx(in);
  static constexpr std::pair<size_t, const char*> kModes[] = {{1, "Win32"}, {2, "ia64"}, {3, "x64"}};
  for (const auto& [k, mode] : kModes)
    if (ctx.Raw(k) == "TRUE") in.bitnessMode = mode;
}

}  // namespace

SetVariableTarget SplitPersistMarker(std::string_view parameter) {
  size_t marker = parameter.find(kPersistMarker);
  if (marker == std::string_view::npos) return {std::string(parameter), false};
  return {std::string(parameter.substr(0, marker)), parameter.substr(marker + kPersistMarker.size()) == "TRUE"};
}

void AddPersistedVariable(std::vector<std::string>& list, const std::string& name) {
  for (const std::string& item : list)
    if (EqualsNoCase(item, name)) return;
  list.push_back(name);
}

void RegisterVariableCommands(CommandTable& table, VariablePlatform& platform) {
  // One generator for the whole run: a script that seeds it gets the same sequence
  // on every run, and later draws continue where earlier ones stopped.
  auto generator = std::make_shared<RandomGenerator>();
  VariablePlatform* system = &platform;
  // These commands work on variables (and temporary files): the machine state the
  // loop head derives values from stays as it was.
  const CommandEffect v = CommandEffect::VariablesOnly;
  table.Add("Set Variable", SetVariableCommand, v);
  table.Add("Localization Variable", LocalizationVariable, v);
  table.Add("Get Environment", [system](Interpreter& in) { GetEnvironment(in, *system); }, v);
  table.Add("Get Temporary File", [system](Interpreter& in) { GetTemporaryFile(in, *system); }, v);
  table.Add("Parse String", ParseStringCommand, v);
  table.Add("Replace String", ReplaceStringCommand, v);
  table.Add("Convert Case", ConvertCase, v);
  table.Add("Convert Path", [system](Interpreter& in) { ConvertPathCommand(in, *system); }, v);
  table.Add("Extract Path", ExtractPath, v);
  table.Add("Mathematics", [generator](Interpreter& in) { MathematicsCommand(in, *generator); }, v);
  table.Add("Evaluate Expression", EvaluateExpressionCommand, v);
  table.Add("Set 64 Bit Mode", Set64BitMode, v);
}

}  // namespace qm
