/*
 * The registry and INI commands, registered over platforms captured by pointer, which must
 * therefore outlive the table. Each handler reads its arguments by position through a
 * CommandContext and passes paths expanded and the interpreter's bitness mode to the platform.
 * Read Registry and Check Registry share one reader, and Delete Registry chooses between deleting
 * a value and a whole key tree.
 */
#include "commands/registry_commands.h"

#include "commands/command_context.h"
#include "commands/registry_text.h"
#include "script/interpreter.h"

namespace qm {

namespace {

// Read Registry and Check Registry differ only in what a sentinel becomes.
void ReadRegistry(Interpreter& in, RegistryPlatform& registry, bool keepSentinels) {
  CommandContext ctx(in);
  std::string target = ctx.TargetAsWritten(1);
  // Argument 2 is a numeric root code, mapped to a root before the key path of argument 3 and the
  // value name of argument 4 are read.
  RegistryRoot root = RegistryRootOfCode(ctx.Integer(2));
  RegistryValue value = registry.Read(root, RegistryKeyPath(ctx.PathExpanded(3)), ctx.PathExpanded(4), in.bitnessMode);
  std::string text = RegistryValueText(value);
  // Only Read Registry empties a sentinel text; Check Registry stores it as it is, so the script
  // can test for it.
  if (!keepSentinels && IsRegistrySentinel(text)) text.clear();
  ctx.Set(target, text);
}

void DeleteRegistry(Interpreter& in, RegistryPlatform& registry) {
  CommandContext ctx(in);
  RegistryRoot root = RegistryRootOfCode(ctx.Integer(1));
  std::string key = RegistryKeyPath(ctx.PathExpanded(2));
  std::string value = ctx.PathExpanded(3);
  // A false argument 4 deletes only the named value; a true one deletes the whole key with
  // everything below it.
  if (!ctx.Bool(4)) {
    registry.DeleteValue(root, key, value, in.bitnessMode);
    return;
  }
  // A key path that names only the root would take every key of the root with it.
  if (key.empty()) {
    ctx.ReportFailure("Delete Registry deleted nothing: the key path names no key below the root.");
    return;
  }
  registry.DeleteKeyTree(root, key, in.bitnessMode);
}

void GetIniFileSettings(Interpreter& in, FilePlatform& files) {
  CommandContext ctx(in);
  std::string target = ctx.TargetAsWritten(1);
  std::string path = ctx.PathExpanded(2);
  std::string section = ctx.PathExpanded(3);
  std::string key = ctx.PathExpanded(4);
  // An empty section or key stores an empty text without reading the file at all.
  ctx.Set(target, section.empty() || key.empty() ? std::string() : files.IniValue(path, section, key));
}

}  // namespace

void RegisterRegistryCommands(CommandTable& table, RegistryPlatform& registry, FilePlatform& files) {
  RegistryPlatform* reg = &registry;
  FilePlatform* fs = &files;
  table.Add("Read Registry", [reg](Interpreter& in) { ReadRegistry(in, *reg, false); });
  table.Add("Check Registry", [reg](Interpreter& in) { ReadRegistry(in, *reg, true); });
  table.Add("Delete Registry", [reg](Interpreter& in) { DeleteRegistry(in, *reg); });
  table.Add("Get INI File Settings", [fs](Interpreter& in) { GetIniFileSettings(in, *fs); });
}

}  // namespace qm
