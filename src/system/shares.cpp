/*
 * Implements the share commands. Each handler reads its arguments through a CommandContext and
 * normalises them. It then decides which kind of share to create or remove and passes the work to
 * the ShareService given at registration. Results from the service are not checked.
 */
#include "system/shares.h"

#include "commands/ansi_case.h"
#include "commands/command_context.h"

namespace qm {

namespace {

constexpr int kShareNameText = 1;
constexpr int kRemarkText = 2;
constexpr int kDeleteShareText = 1;

void CreateShare(Interpreter& in, ShareService& service) {
  CommandContext ctx(in);
  TVariableManager& vars = ctx.Vars();
  // Argument 2 is the share name and argument 3 the remark; argument 1 holds the target.
  std::string shareName = NormalisePath(vars, ctx.Translated(2, kShareNameText));
  std::string remark = NormalisePath(vars, ctx.Translated(3, kRemarkText));
  // The raw first argument is split at the bar: the left side is the path, the right side the
  // server.
  BarSplit target = SplitAtBar(ctx.Raw(1));
  std::string path = NormalisePath(vars, target.left);
  std::string server = NormalisePath(vars, target.right);

  // A path with no backslash or colon, such as "Laser,winspool", names a printer, which is shared
  // as "Laser".
  if (NamesPrinter(path)) {
    service.SharePrinter(server, PrinterName(path), shareName);
    return;
  }
  DiskShare share;
  share.name = shareName;
  share.path = ShareFolder(path);
  share.remark = remark;
  service.AddDiskShare(server, share);
}

void DeleteShare(Interpreter& in, ShareService& service) {
  CommandContext ctx(in);
  BarSplit target = SplitAtBar(ctx.Translated(1, kDeleteShareText));
  std::string name = NormalisePath(ctx.Vars(), target.left);
  std::string server = NormalisePath(ctx.Vars(), target.right);
  // A printer share is removed by clearing the printer's shared setting; disk and other shares are
  // deleted; a missing share leaves nothing to do.
  switch (service.FindShare(server, name)) {
    case ShareService::ShareType::Missing:
      return;
    case ShareService::ShareType::Printer:
      service.UnsharePrinter(server, name);
      return;
    case ShareService::ShareType::Disk:
    case ShareService::ShareType::Other:
      service.DeleteShare(server, name);
      return;
  }
}

}  // namespace

bool NamesPrinter(std::string_view path) { return path.find_first_of("\\:") == std::string_view::npos; }

std::string PrinterName(std::string_view path) { return std::string(path.substr(0, path.find(','))); }

// "c:" gives "C:\", "c:\" stays "C:\", and "c:\data\" gives "C:\DATA".
std::string ShareFolder(std::string_view path) {
  std::string folder = ToUpperAnsi(path);
  bool drive = folder.size() >= 2 && folder[1] == ':';
  if (drive && folder.size() == 2) return folder + "\\";
  if (drive && folder.size() == 3) return folder;
  // The size guard leaves a lone backslash as it is.
  if (folder.size() > 2 && folder.back() == '\\') folder.pop_back();
  return folder;
}

void RegisterShareCommands(CommandTable& table, ShareService& service) {
  // The handlers keep only this pointer, so the service must outlive the table's handlers.
  ShareService* s = &service;
  table.Add("Create Share", [s](Interpreter& in) { CreateShare(in, *s); });
  table.Add("Delete Share", [s](Interpreter& in) { DeleteShare(in, *s); });
}

}  // namespace qm
