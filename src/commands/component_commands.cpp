#include "commands/component_commands.h"

#include "commands/command_context.h"
#include "commands/component_data.h"
#include "commands/component_file_io.h"

namespace qm {

namespace {

// Translation keys of the component commands: the name is text 1 of the command,
// the description (parameter 3 of Define Component) text 2.
constexpr int kNameText = 1;
constexpr int kDescriptionText = 2;

// A parameter translated (when a translation is active) and then expanded.
std::string Translated(CommandContext& ctx, size_t k, int textNumber) {
  Interpreter& in = ctx.In();
  return ctx.Vars().Expand(in.Services().Translate(in.CurrentGuid(), textNumber, ctx.Raw(k)));
}

std::string ComponentName(CommandContext& ctx) { return Translated(ctx, 1, kNameText); }

void DefineComponent(Interpreter& in, TComponentStore& store) {
  CommandContext ctx(in);
  std::string name = ComponentName(ctx);
  std::string original = ctx.Expanded(1);
  // A translated component keeps the size its original name was built with.
  if (name != original) store.InheritSize(original, name);
  store.Define(name, ctx.Bool(2), Translated(ctx, 3, kDescriptionText));
}

void DeleteComponent(Interpreter& in, TComponentStore& store) {
  CommandContext ctx(in);
  store.Delete(ComponentName(ctx));
}

void SetComponentState(Interpreter& in, TComponentStore& store) {
  CommandContext ctx(in);
  store.SetState(ComponentName(ctx), ctx.Bool(2));
}

void GetComponentState(Interpreter& in, TComponentStore& store) {
  CommandContext ctx(in);
  std::string name = ComponentName(ctx);
  std::string target = ctx.TargetAsWritten(2);
  if (!target.empty()) ctx.Set(target, BoolText(store.IsSelected(name)));
}

void SetComponentChoice(Interpreter& in, TComponentStore& store) {
  CommandContext ctx(in);
  store.SetChoice(ComponentName(ctx), ctx.Bool(2));
}

void SetComponentSpace(Interpreter& in, TComponentStore& store) {
  CommandContext ctx(in);
  store.SetSpace(ComponentName(ctx), ctx.Expanded(2));
}

void GetComponentSpace(Interpreter& in, TComponentStore& store) {
  CommandContext ctx(in);
  std::string name = ComponentName(ctx);
  std::string target = ctx.TargetAsWritten(2);
  if (target.empty()) return;
  ctx.Set(target, std::to_string(name.empty() ? store.TotalSelectedSize() : store.Size(name)));
}

void SetComponentVisibility(Interpreter& in, TComponentStore& store) {
  CommandContext ctx(in);
  store.SetVisibility(ComponentName(ctx), ctx.Bool(2));
}

void SaveFeatureSelections(Interpreter& in, TComponentStore& store) {
  CommandContext ctx(in);
  std::string path = ctx.Expanded(1);
  // A file the user saves carries no source folder: it may be loaded by any setup.
  ComponentData data = CollectComponentData(store, in.Vars(), in.persistedVariables, in.bitnessMode, "");
  WriteComponentFile(path, FormatComponentData(data), in.bitnessMode);
}

void LoadFeatureSelections(Interpreter& in, TComponentStore& store) {
  CommandContext ctx(in);
  std::optional<std::string> text = ReadComponentFile(ctx.Expanded(1), in.bitnessMode);
  if (text) MergeFeatureSelections(ParseComponentData(*text), store);
}

}  // namespace

void RegisterComponentCommands(CommandTable& table, TComponentStore& store) {
  using Handler = void (*)(Interpreter&, TComponentStore&);
  const std::pair<const char*, Handler> commands[] = {
      {"Define Component", DefineComponent},
      {"Delete Component", DeleteComponent},
      {"Set Component State", SetComponentState},
      {"Get Component State", GetComponentState},
      {"Set Component Choice", SetComponentChoice},
      {"Set Component Space", SetComponentSpace},
      {"Get Component Space", GetComponentSpace},
      {"Set Component Visibility", SetComponentVisibility},
      {"Load Feature Selections", LoadFeatureSelections},
      {"Save Feature Selections", SaveFeatureSelections},
  };
  for (const auto& command : commands) {
    Handler handler = command.second;
    table.Add(command.first, [handler, &store](Interpreter& in) { handler(in, store); });
  }
}

}  // namespace qm
