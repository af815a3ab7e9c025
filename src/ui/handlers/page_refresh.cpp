/*
 * Brings a page's controls in line with wizard state. RefreshInformationLabels sets the captions
 * of static-text and glow labels whose Tag is 2 to 6 from the component data and the TARGETDIR
 * drive. RefreshLiveBound copies each Tag 100 control's variable into it inside a guard scope.
 * UseFolder writes a folder into the page's Tag 2 edits, fires their OnChange handlers, then
 * refreshes the labels and rules.
 */
#include "ui/handlers/page_refresh.h"

#include "ui/binding/target_folder.h"
#include "ui/handlers/control_handlers.h"
#include "ui/handlers/size_format.h"
#include "ui/rules/rule_evaluation.h"

namespace qm::ui {

namespace {

// Information label roles (Tag).
constexpr std::int64_t kDescription = 2;
constexpr std::int64_t kComponentSize = 3;
constexpr std::int64_t kSelectedSize = 4;
constexpr std::int64_t kFreeSpace = 5;
constexpr std::int64_t kRemainingSpace = 6;

// Controls with this Tag mirror their variable; RefreshLiveBound is the only reader here.
constexpr std::int64_t kLiveBound = 100;

// The free space of the drive TARGETDIR names once its references are
// expanded: a folder written as "$PROGRAMFILES$\Product" lies on the drive of
// the program files folder.
std::int64_t FreeSpaceOfTarget(WizardContext& ctx) {
  std::string target = ctx.vars.ExpandPath(ctx.vars.Get("TARGETDIR"));
  // An empty TARGETDIR yields -1, which FormatSize receives unchanged.
  if (target.empty()) return -1;
  return ctx.services.FreeSpace(target);
}

std::string InformationText(WizardContext& ctx, Page& page, std::int64_t tag) {
  SizeUnits units = CurrentSizeUnits(ctx);
  switch (tag) {
    case kDescription:
      return ReplaceAll(ctx.components.Description(page.selectedComponentPath), "$NEWLINE$", "\r\n");
    case kComponentSize:
      return FormatSize(ctx.components.Size(page.selectedComponentPath), units);
    case kSelectedSize:
      return FormatSize(ctx.components.TotalSelected(), units);
    case kFreeSpace:
      return FormatSize(FreeSpaceOfTarget(ctx), units);
    case kRemainingSpace: {
      std::int64_t free = FreeSpaceOfTarget(ctx);
      std::int64_t total = ctx.components.TotalSelected();
      // Saturate rather than overflow on absurd sizes.
      std::int64_t remaining = 0;
      // The difference is saturated on overflow. Without overflow, free -1 (no target) and total
      // 1000 give -1001.
      if (__builtin_sub_overflow(free, total, &remaining)) remaining = total > 0 ? INT64_MIN : INT64_MAX;
      return FormatSize(remaining, units);
    }
  }
  return {};
}

}  // namespace

SizeUnits CurrentSizeUnits(WizardContext& ctx) {
  SizeUnits units;
  units.bytes = ctx.services.SizeUnit(0);
  units.kilobytes = ctx.services.SizeUnit(1);
  units.megabytes = ctx.services.SizeUnit(2);
  return units;
}

void RefreshInformationLabels(WizardContext& ctx, Page& page) {
  for (Control* control : page.Controls()) {
    if (!control->IsA("TStaticText") && !control->IsA("TGlowLabel")) continue;
    std::int64_t tag = control->Tag();
    // Tags outside 2..6 are left alone, so other labels keep their captions.
    if (tag < kDescription || tag > kRemainingSpace) continue;
    std::string text;
    try {
      text = InformationText(ctx, page, tag);
    } catch (...) {
      text.clear();  // a label that cannot be computed shows nothing
    }
    control->Set("Caption", text);
  }
}

void RefreshLiveBound(WizardContext& ctx, Page& page) {
  // Every Set below happens inside the guard scope; RunHandler skips handlers not marked
  // runsUnderGuard while ctx.bindingGuard is set.
  GuardScope guard(ctx);
  for (Control* control : page.Controls()) {
    try {
      if (control->Tag() != kLiveBound) continue;
      // The value is expanded twice: variable references first, then path references.
      std::string raw = ctx.vars.Get(NameOrAsWritten(control->Hint()));
      std::string value = ctx.vars.ExpandPath(ctx.vars.Expand(raw));
      if (control->IsA("TEdit") || control->IsA("TMaskEdit")) {
        control->Set("Text", value);
      } else if (control->IsA("TFileListBox")) {
        if (ctx.services.FileExists(value) || ctx.services.FolderExists(value)) control->Set("FileName", value);
      } else if (control->IsA("TDirectoryListBox")) {
        if (ctx.services.FolderExists(value)) control->Set("Directory", value);
      } else if (control->IsA("TPTShellTree") || control->IsA("TPTShellList") || control->IsA("TPTShellCombo")) {
        if (ctx.services.FolderExists(value)) control->Set("Path", value);
      } else if (control->IsA("TDriveComboBox")) {
        // Only the drive letter is set, and only when its root exists: "D:\Data" sets "D".
        if (!value.empty() && ctx.services.FolderExists(std::string(1, value[0]) + ":\\"))
          control->Set("Drive", std::string(1, value[0]));
      }
    } catch (...) {
      // One field that cannot show its value does not stop the others.
    }
  }
}

void UseFolder(WizardContext& ctx, Page& page, const std::string& folder) {
  // Computed once, so every Tag 2 edit gets the same text.
  std::string base = FolderWithTail(ctx.targetPath, ctx.targetTail, folder);
  for (Control* control : page.Controls()) {
    if (!control->IsA("TEdit") || control->Tag() != 2) continue;
    control->Set("Text", base);
    EventInfo info;
    // The handler is fired by hand with a fresh EventInfo. An edit with no OnChange passes an
    // empty name, which RunHandler ignores.
    RunHandler(ctx, page, *control, control->Handler("OnChange"), info);
  }
  RefreshInformationLabels(ctx, page);
  ApplyControlRules(page);
}

}  // namespace qm::ui
