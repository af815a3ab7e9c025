/*
 * Registers the two script commands and runs them. Each takes its title and text from arguments 1
 * and 2, translated under the current identifier and then expanded, and derives a style, or an
 * icon and a timeout, from arguments 3 and 4. It then returns without showing anything when the
 * session is silent. Both reach the window system only through the process-wide port that
 * SetMessagePort sets; running a command while no port is set raises a script error.
 */
#include "ui/messages/message_commands.h"

#include "commands/command_context.h"
#include "script/script_error.h"

namespace qm::ui {

namespace {

MessagePort* messagePort = nullptr;

// Title and text: translated under the command's own identifier, then expanded.
struct Texts {
  std::string title;
  std::string text;
};

Texts ReadTexts(Interpreter& in, CommandContext& ctx) {
  TVariableManager& vars = in.Vars();
  RunServices& services = in.Services();
  return {vars.Expand(services.Translate(in.CurrentGuid(), 1, ctx.Raw(1))),
          vars.Expand(services.Translate(in.CurrentGuid(), 2, ctx.Raw(2)))};
}

MessagePort& Port() {
  if (!messagePort) throw ScriptError("Message boxes are not available in this build.");
  return *messagePort;
}

void MessageBoxCommand(Interpreter& in) {
  CommandContext ctx(in);
  Texts texts = ReadTexts(in, ctx);
  // All arguments are read before the silent check, so a silent run still evaluates them.
  unsigned style = MessageBoxStyle(ctx.Integer(3), ctx.Integer(4));
  // A silent run shows nothing and leaves the result variable as it was.
  if (in.GetSession().silent) return;
  int answer = Port().ShowMessageBox(texts.title, texts.text, style);
  // An empty fifth argument means the answer is dropped and no variable is written.
  if (ctx.Raw(5).empty()) return;
  ctx.Set(ctx.TargetAsWritten(5), MessageBoxResultText(answer));
}

void MessageBalloonCommand(Interpreter& in) {
  CommandContext ctx(in);
  Texts texts = ReadTexts(in, ctx);
  BalloonIcon icon = BalloonIconOf(ctx.Integer(3));
  int seconds = BalloonTimeoutSeconds(ctx.Integer(4));
  if (in.GetSession().silent) return;
  Port().ShowBalloon(texts.title, texts.text, icon, seconds);
}

}  // namespace

void SetMessagePort(MessagePort* port) { messagePort = port; }
MessagePort* CurrentMessagePort() { return messagePort; }

void RegisterMessageCommands(CommandTable& table) {
  table.Add("MessageBox", MessageBoxCommand);
  table.Add("MessageBalloon", MessageBalloonCommand);
}

}  // namespace qm::ui
