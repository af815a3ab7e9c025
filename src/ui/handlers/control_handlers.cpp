/*
 * Maps the published handler names to functions and runs them for a page's controls. RunHandler
 * looks a name up case-insensitively, skips entries without a function, and skips entries not
 * marked runsUnderGuard while ctx.bindingGuard is set. Most handlers read the control's value,
 * write it through WriteBoundVariable into the variable named by the Hint, then refresh the page
 * in a fixed order: information labels, live-bound fields, control rules. Button handlers go
 * through RunButtonRole instead, which sets page.wizardResult from the control's Tag. HandlerCall
 * bundles one run's references so each handler takes a single argument.
 */
#include "ui/handlers/control_handlers.h"

#include <array>
#include <functional>

#include "ui/components/component_view.h"
#include "ui/handlers/html_links.h"
#include "ui/handlers/page_refresh.h"
#include "ui/rules/rule_evaluation.h"

namespace qm::ui {

namespace {

// Button roles (Tag of a clicked control).
constexpr std::int64_t kRoleNext = 1;
constexpr std::int64_t kRoleBack = 2;
constexpr std::int64_t kRoleCancel = 3;
constexpr std::int64_t kRoleBrowse = 4;
constexpr std::int64_t kRoleCustom = 5;
// Unlike the other roles, tag 6 names its variable after the control's Name, not its Hint.
constexpr std::int64_t kRoleBrowseIntoVariable = 6;

constexpr int kContextMenuKey = 93;  // VK_APPS

// Lives only for one handler call. name is the table's own spelling of the handler, so the source
// tag stays the same whatever case the design used.
struct HandlerCall {
  WizardContext& ctx;
  Page& page;
  Control& control;
  EventInfo& info;
  std::string_view name;

  void Write(std::string_view value) const { WriteBoundVariable(ctx, control, value, name); }
  void Labels() const { RefreshInformationLabels(ctx, page); }
  void Live() const { RefreshLiveBound(ctx, page); }
  void Rules() const { ApplyControlRules(page); }
  bool TagIs(std::int64_t tag) const { return control.Tag() == tag; }
};

// CRLF goes between items, never after the last one: {"A","C"} gives "A\r\nC", and an empty list
// gives "".
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// --- Text fields ----------------------------------------------------------------

void EditChange(const HandlerCall& h) {
  std::string text = h.control.Text("Text");
  // The variable is written first, so the labels, live fields and rules below all see the new
  // value.
  h.Write(text);
  h.Labels();
  h.Live();
  h.Rules();
  // A MaxLength of 0 means no limit. When the text's byte length reaches exactly MaxLength (5
  // bytes typed with MaxLength 5), focus moves to the next control in tab order.
  std::int64_t maxLength = h.control.Number("MaxLength", 0);
  if (maxLength > 0 && static_cast<std::int64_t>(text.size()) == maxLength) h.page.FocusTabSuccessor(h.control);
}

void MaskEditChange(const HandlerCall& h) {
  h.Write(h.control.Text("Text"));
  h.Labels();
  h.Live();
  h.Rules();
}

void MaskEditKeyUp(const HandlerCall& h) {
  // Runs even under the binding guard. A key-up without a selection means the mask is filled, so
  // focus moves on.
  if (!h.info.hasSelection) h.page.FocusTabSuccessor(h.control);
}

void MemoChange(const HandlerCall& h) {
  // CRLF is stored as the $NEWLINE$ marker, so a multi-line memo fits in a one-line variable.
  h.Write(ReplaceAll(h.control.Text("Text"), "\r\n", "$NEWLINE$"));
  h.Labels();
  h.Rules();
}

// --- Choices -------------------------------------------------------------------------

void CheckBoxClick(const HandlerCall& h) {
  h.Write(BoolText(h.control.Flag("Checked")));
  h.Rules();
}

void RadioButtonClick(const HandlerCall& h) {
  // Every radio button with a Hint is rewritten, not only the clicked one, because checking one
  // clears its siblings and their variables would otherwise keep TRUE.
  for (Control* radio : h.page.Controls()) {
    if (!radio->IsA("TRzRadioButton") || radio->Hint().empty()) continue;
    WriteBoundVariable(h.ctx, *radio, BoolText(radio->Flag("Checked")), h.name);
  }
  h.Rules();
}

void ListBoxClick(const HandlerCall& h) {
  std::vector<std::string> items = h.control.Items();
  std::vector<std::string> selected;
  for (size_t i = 0; i < items.size(); ++i)
    if (h.control.ItemSelected(i)) selected.push_back(items[i]);
  h.Write(JoinLines(selected));
  h.Rules();
}

void ComboBoxChange(const HandlerCall& h) {
  h.Write(h.control.Text("Text"));
  h.Rules();
}

void TrackBarChange(const HandlerCall& h) {
  h.Write(std::to_string(h.control.Number("Position", 0)));
  h.Rules();
}

void CheckListBoxClick(const HandlerCall& h) {
  // ItemIndex -1 (nothing clicked) or an index past the items skips the selection. Only a Tag 1
  // list picks the component whose description and sizes the labels show.
  std::int64_t index = h.control.Number("ItemIndex", -1);
  std::vector<std::string> items = h.control.Items();
  if (index >= 0 && static_cast<size_t>(index) < items.size() && h.TagIs(1)) {
    h.page.selectedComponentPath = items[static_cast<size_t>(index)];
    h.Labels();
  }
  h.Rules();
}

void CheckListBoxClickCheck(const HandlerCall& h) {
  // Tag 1 lists drive the component selection; any other list writes its checked items joined by
  // CRLF.
  if (h.TagIs(1)) {
    ApplyComponentChecks(h.ctx, h.control);
    h.Labels();
  } else {
    std::vector<std::string> items = h.control.Items();
    std::vector<std::string> checked;
    for (size_t i = 0; i < items.size(); ++i)
      if (h.control.ItemChecked(i)) checked.push_back(items[i]);
    h.Write(JoinLines(checked));
  }
  h.Rules();
}

// --- Trees -----------------------------------------------------------------------------

void TreeViewChange(const HandlerCall& h) {
  Control::NodeId node = h.control.SelectedNode();
  // With no selected node nothing is written. Tag 1 trees also store the node's path as the
  // selected component.
  if (node) {
    h.Write(h.control.NodeText(node));
    if (h.TagIs(1)) {
      h.page.selectedComponentPath = NodePath(h.control, node);
      h.Labels();
    }
  }
  h.Rules();
}

void OfferComponentMenu(const HandlerCall& h) {
  Control::NodeId node = h.control.SelectedNode();
  // The menu appears only for a selected node that NodeIsChangeable accepts, at the event's screen
  // point.
  if (!node || !NodeIsChangeable(h.ctx, h.control, node)) return;
  h.ctx.services.PopupComponentMenu(h.page, h.control, node, h.info.x, h.info.y);
}

void TreeViewMouseUp(const HandlerCall& h) {
  if (h.info.onNodeIcon) OfferComponentMenu(h);
  h.Labels();
  h.Rules();
}

void TreeViewKeyUp(const HandlerCall& h) {
  // Any key other than the context-menu key returns before anything is refreshed.
  if (h.info.keyCode != kContextMenuKey) return;
  OfferComponentMenu(h);
  h.Labels();
  h.Rules();
}

// --- Folders -----------------------------------------------------------------------------

void FolderChosen(const HandlerCall& h, const std::string& written, const std::string& folder) {
  h.Write(written);
  h.Live();
  if (h.TagIs(1)) UseFolder(h.ctx, h.page, folder);
  h.Rules();
}

void FileListBoxChange(const HandlerCall& h) {
  std::string file = h.control.Text("FileName");
  FolderChosen(h, file, ExtractFileDir(file));
}

void DirectoryListBoxChange(const HandlerCall& h) {
  std::string folder = h.control.Text("Directory");
  FolderChosen(h, folder, folder);
}

void DriveComboBoxChange(const HandlerCall& h) {
  std::string drive = h.control.Text("Drive");
  // The first character of the drive becomes a root, so "C" gives "C:\". An empty drive passes an
  // empty string on.
  std::string root = drive.empty() ? std::string() : std::string(1, drive[0]) + ":\\";
  FolderChosen(h, root, root);
}

void ShellPathChange(const HandlerCall& h) {
  std::string path = h.control.Text("Path");
  FolderChosen(h, path, path);
}

void ShellListChange(const HandlerCall& h) {
  // Only a state change counts, and only a non-empty selected path that FolderExists rejects is
  // passed on.
  if (!h.info.stateChanged) return;
  std::string path = h.control.Text("SelectedPath");
  if (path.empty() || h.ctx.services.FolderExists(path)) return;
  FolderChosen(h, path, path);
}

void ShellListFolderChanged(const HandlerCall& h) {
  std::string path = h.control.Text("Path");
  if (path.empty()) return;
  FolderChosen(h, path, path);
}

// --- Buttons and the HTML viewer ---------------------------------------------------------

void ButtonClick(const HandlerCall& h) { RunButtonRole(h.ctx, h.page, h.control); }

// The out flag tells the viewer whether this code already followed the link.
void HotSpotClick(const HandlerCall& h) { h.info.handled = FollowHotSpot(h.ctx, h.control, h.info.url); }

void MetaRefresh(const HandlerCall& h) { StartMetaRefresh(h.ctx, h.page, h.control, h.info.delaySeconds, h.info.url); }

struct HandlerEntry {
  std::string_view name;
  void (*run)(const HandlerCall&);  // null: the host runs it itself (form events, timers)
  // While ctx.bindingGuard is set, RunHandler returns before running any entry whose flag is
  // false.
  bool runsUnderGuard;              // runs even while the engine writes control values
};

// These names are the only ones IsPublishedHandler accepts. Null entries still count as published
// but do nothing here, and several names share one function.
constexpr HandlerEntry kHandlers[] = {
    {"MaskEdit1KeyUp", MaskEditKeyUp, true},
    {"Memo1Change", MemoChange, false},
    {"RichEdit1Change", MemoChange, false},
    {"FormCreate", nullptr, false},
    {"Label1Click", ButtonClick, false},
    {"GlowLabel1Click", ButtonClick, false},
    {"Edit1Change", EditChange, false},
    {"RzBmpButton1Click", ButtonClick, false},
    {"Button1Click", ButtonClick, false},
    {"CheckBox1Click", CheckBoxClick, false},
    {"RadioButton1Click", RadioButtonClick, false},
    {"ListBox1Click", ListBoxClick, false},
    {"ComboBox1Click", ComboBoxChange, false},
    {"ComboBox1Change", ComboBoxChange, false},
    {"BitBtn1Click", ButtonClick, false},
    {"SpeedButton1Click", ButtonClick, false},
    {"MaskEdit1Change", MaskEditChange, false},
    {"Image1Click", ButtonClick, false},
    {"Shape1MouseUp", ButtonClick, false},
    {"TrackBar1Change", TrackBarChange, false},
    {"CheckListBox1Click", CheckListBoxClick, false},
    {"CheckListBox1ClickCheck", CheckListBoxClickCheck, true},
    {"TreeView1Change", TreeViewChange, false},
    {"TreeView1MouseUp", TreeViewMouseUp, true},
    {"TreeView1KeyUp", TreeViewKeyUp, true},
    {"FileListBox1Change", FileListBoxChange, false},
    {"DirectoryListBox1Change", DirectoryListBoxChange, false},
    {"DriveComboBox1Change", DriveComboBoxChange, false},
    {"PTShellTree1Change", ShellPathChange, false},
    {"PTShellList1Change", ShellListChange, false},
    {"PTShellCombo1Change", ShellPathChange, false},
    {"PTShellList1FolderChanged", ShellListFolderChanged, false},
    {"FormDestroy", nullptr, false},
    {"Timer1Timer", nullptr, false},
    {"MetaTimerTimer", nullptr, false},
    {"FormShow", nullptr, false},
    {"htmlLite1HotSpotClick", HotSpotClick, false},
    {"htmlLite1MetaRefresh", MetaRefresh, false},
    {"FormCloseQuery", nullptr, false},
    {"FormPaint", nullptr, false},
    {"AeroButton1Click", ButtonClick, false},
    {"AeroPngButton1Click", ButtonClick, false},
    {"AeroBackButton1Click", ButtonClick, false},
    {"FormCanResize", nullptr, false},
    {"FormMouseDown", nullptr, false},
};

const HandlerEntry* FindHandler(std::string_view name) {
  // Linear search; the first case-insensitive match wins.
  for (const HandlerEntry& entry : kHandlers)
    if (EqualsNoCase(entry.name, name)) return &entry;
  return nullptr;
}

}  // namespace

bool IsPublishedHandler(std::string_view name) { return FindHandler(name) != nullptr; }

void WriteBoundVariable(WizardContext& ctx, Control& control, std::string_view value, std::string_view handler) {
  // A Hint of "InstallDir" writes the variable INSTALLDIR; an empty Hint writes nothing.
  std::string name = ToUpper(control.Hint());
  if (name.empty()) return;
  ctx.vars.SetVariable(name, value, handler);
}

void RunHandler(WizardContext& ctx, Page& page, Control& control, std::string_view handler, EventInfo& info) {
  // A name that is unknown, host-run or blocked by the guard returns silently, in that order of
  // checks.
  const HandlerEntry* entry = FindHandler(handler);
  if (!entry || !entry->run) return;
  if (ctx.bindingGuard && !entry->runsUnderGuard) return;
  entry->run(HandlerCall{ctx, page, control, info, entry->name});
}

void FireEvent(WizardContext& ctx, Page& page, Control& control, std::string_view event, EventInfo& info) {
  // A control with nothing attached to the event runs nothing.
  std::string handler = control.Handler(event);
  if (!handler.empty()) RunHandler(ctx, page, control, handler, info);
}

void FireEvent(WizardContext& ctx, Page& page, Control& control, std::string_view event) {
  // Handlers get a default EventInfo, so hasSelection is true and MaskEditKeyUp will not move
  // focus.
  EventInfo info;
  FireEvent(ctx, page, control, event, info);
}

void RunButtonRole(WizardContext& ctx, Page& page, Control& control) {
  // The reset means browse roles, an unconfirmed cancel and unknown tags leave the page waiting
  // rather than keeping an older result.
  page.wizardResult = result::kWaiting;
  switch (control.Tag()) {
    case kRoleNext:
      page.wizardResult = result::kNext;
      break;
    case kRoleBack:
      page.wizardResult = result::kBack;
      break;
    case kRoleCancel:
      // Only after confirmation: the cancel flag is set and the button is disabled.
      if (ctx.services.ConfirmCancel(page)) {
        ctx.vars.SetVariable("KUVO_IsCancelled", "TRUE", tag::kShowDesign);
        control.Set("Enabled", "False");
        // A page that runs the installer stays; the installer sees the flag.
        if (!page.installerProgress) page.wizardResult = result::kCancel;
      }
      break;
    case kRoleBrowse:
      if (auto folder = ctx.services.BrowseForFolder(page)) UseFolder(ctx, page, *folder);
      break;
    case kRoleCustom:
      page.wizardResult = result::kCustom;
      page.resultText = control.Name();
      break;
    case kRoleBrowseIntoVariable:
      // The folder gets a trailing backslash before it is stored, and the labels and live fields
      // are refreshed by hand because this role bypasses HandlerCall.
      if (auto folder = ctx.services.BrowseForFolder(page)) {
        ctx.vars.SetVariable(ToUpper(control.Name()), WithTrailingBackslash(*folder), "SetCustomDirectoryEditText");
        RefreshInformationLabels(ctx, page);
        RefreshLiveBound(ctx, page);
      }
      break;
    default:
      break;
  }
  // Runs after every role, including unknown tags.
  ApplyControlRules(page);
}

}  // namespace qm::ui
