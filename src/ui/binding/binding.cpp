// The binding table: for every control, the rows of its class (and of the
// classes it descends from, so a bit button passes through the button row
// first), in the table's order. A row fills the control from its variable,
// attaches the handlers, and takes captions and item lists through the
// design-text store.
#include "ui/binding/binding.h"

#include <algorithm>
#include <array>

#include "script/script_error.h"
#include "ui/binding/target_folder.h"
#include "ui/components/component_view.h"
#include "ui/handlers/control_handlers.h"
#include "ui/handlers/page_refresh.h"
#include "ui/model/charsets.h"
#include "ui/model/paths.h"
#include "ui/rules/rule_evaluation.h"

namespace qm::ui {

namespace {

constexpr std::int64_t kUnlimitedLength = 2147483647;
constexpr std::int64_t kDocumentLength = 1048576;  // readme and licence texts get at least this

constexpr const char* kIndexMissing =
    "Add an index.htm file to your project to display it here, along with any other additional support/linked "
    "files.";
constexpr const char* kMovieMissing = "Add a movie.swf file to your project to display it here.";

struct Binder {
  WizardContext& ctx;
  Page& page;
  std::string existingTarget;

  // --- Shared steps --------------------------------------------------------------

  void Attach(Control& control, std::string_view event, std::string_view handler) {
    page.AttachHandler(control, event, handler);
  }

  void Charset(Control& control, std::string_view property = "Font.Charset") {
    if (auto charset = CharsetOverride(ctx.vars.Expand(ctx.vars.Get("CHARSET_OVERRIDE"))))
      control.Set(property, charset->name);
  }

  void Buffered(Control& control) { control.Set("DoubleBuffered", EditorBool(page.GlassInEffect())); }

  std::optional<std::string> Value(Control& control) { return BoundValue(ctx, control); }

  bool TargetExists() { return !existingTarget.empty() && ctx.services.FolderExists(existingTarget); }

  std::string Language() { return ctx.vars.Get("LANGUAGE"); }

  // Items of a list through the design text, with the items that came out
  // empty removed.
  void DesignItems(Control& control) {
    BindDesignText(ctx, page, control, "Items");
    std::vector<std::string> items = control.Items();
    std::vector<std::string> kept;
    for (std::string& item : items)
      if (!item.empty()) kept.push_back(std::move(item));
    if (kept.size() != items.size()) control.SetItems(kept);
  }

  static std::int64_t ProgressPosition(const std::string& text) {
    auto value = ParseInt64(text);
    if (!value) return 100;
    return std::clamp<std::int64_t>(*value, 0, 100);
  }

  // --- Rows ------------------------------------------------------------------------

  void Form(Control& form) {
    Charset(form);
    BindDesignText(ctx, page, form, "Caption");
    std::string caption = form.Text("Caption");
    std::string suffix = CaptionSuffix();
    size_t at = caption.find(suffix);
    if (EqualsNoCase(ctx.vars.Get("KUVOLOGO"), "TRUE")) {
      if (at != std::string::npos) caption.erase(at, suffix.size());
    } else if (at == std::string::npos) {
      caption += suffix;
    }
    form.Set("Caption", caption);
    page.BindGlass();
  }

  void ListView(Control& control) { control.Set("DoubleBuffered", "True"); }

  void FileListBox(Control& control) {
    Charset(control);
    Buffered(control);
    Attach(control, "OnChange", "FileListBox1Change");
    if (auto value = Value(control)) {
      std::string folder = ExtractFileDir(*value);
      if (!folder.empty() && ctx.services.FolderExists(folder)) control.Set("Directory", folder);
    }
    if (control.Tag() == 1 && TargetExists()) control.Set("Directory", existingTarget);
  }

  void ShellList(Control& control) {
    Charset(control);
    Buffered(control);
    control.Set("HideSelection", "False");
    Attach(control, "OnChange", "PTShellList1Change");
    Attach(control, "OnFolderChanged", "PTShellList1FolderChanged");
    if (auto value = Value(control)) {
      std::string folder = ExtractFileDir(*value);
      if (!folder.empty() && ctx.services.FolderExists(folder)) control.Set("Path", folder);
    }
    if (control.Tag() == 1 && !existingTarget.empty()) control.Set("Path", existingTarget);
  }

  // A directory list or shell tree with Tag 1 shows the existing target
  // folder, or its parent.
  std::string TargetOrParent() {
    if (TargetExists()) return existingTarget;
    std::string parent = WithTrailingBackslash(ExtractFileDir(WithoutTrailingBackslash(existingTarget)));
    if (!existingTarget.empty() && ctx.services.FolderExists(parent)) return parent;
    return {};
  }

  void DirectoryListBox(Control& control) {
    Charset(control);
    Buffered(control);
    Attach(control, "OnChange", "DirectoryListBox1Change");
    if (auto value = Value(control); value && ctx.services.FolderExists(*value)) control.Set("Directory", *value);
    if (control.Tag() == 1)
      if (std::string folder = TargetOrParent(); !folder.empty()) control.Set("Directory", folder);
  }

  void ShellTree(Control& control) {
    Charset(control);
    Buffered(control);
    control.Set("HideSelection", "False");
    Attach(control, "OnChange", "PTShellTree1Change");
    if (auto value = Value(control); value && ctx.services.FolderExists(*value)) control.Set("Path", *value);
    if (control.Tag() == 1)
      if (std::string folder = TargetOrParent(); !folder.empty()) control.Set("Path", folder);
  }

  void FilterComboBox(Control& control) { Charset(control); }

  void DriveComboBox(Control& control) {
    Charset(control);
    Buffered(control);
    Attach(control, "OnChange", "DriveComboBox1Change");
    if (auto value = Value(control); value && !value->empty()) {
      std::string letter(1, (*value)[0]);
      if (ctx.services.FolderExists(letter + ":\\")) control.Set("Drive", letter);
    }
    if (control.Tag() == 1 && TargetExists()) control.Set("Drive", existingTarget.substr(0, 1));
  }

  void ShellCombo(Control& control) {
    Charset(control);
    Buffered(control);
    Attach(control, "OnChange", "PTShellCombo1Change");
    if (auto value = Value(control); value && ctx.services.FolderExists(*value)) control.Set("Path", *value);
    if (control.Tag() == 1 && TargetExists()) control.Set("Path", existingTarget.substr(0, 1));
  }

  void Label(Control& control) {
    Charset(control);
    Attach(control, "OnClick", "Label1Click");
    BindDesignText(ctx, page, control, "Caption");
  }

  void GlowLabel(Control& control) {
    Charset(control);
    BindDesignText(ctx, page, control, "Caption");
    if (control.Tag() == 1) control.Set("Caption", ctx.vars.Get("PROGRESSTEXT"));
  }

  void Container(Control& control) {
    Charset(control);
    Buffered(control);
    BindDesignText(ctx, page, control, "Caption");
    if (control.IsA("TStaticText") && control.Tag() == 1) control.Set("Caption", ctx.vars.Get("PROGRESSTEXT"));
  }

  void ProgressBar(Control& control) {
    std::string progress = ctx.vars.Get("PROGRESS");
    if (control.Tag() == 1 && !progress.empty()) control.Set("Position", std::to_string(ProgressPosition(progress)));
  }

  void PageControl(Control& control) { Charset(control); }

  void Gauge(Control& control) {
    Charset(control);
    if (control.Tag() == 1 && ctx.vars.Exists("PROGRESS"))
      control.Set("Progress", std::to_string(ProgressPosition(ctx.vars.Get("PROGRESS"))));
  }

  void TrackBar(Control& control) {
    Attach(control, "OnChange", "TrackBar1Change");
    if (auto value = Value(control)) {
      auto position = ParseInt32(*value);
      if (!position)
        throw ScriptError("'" + *value + "' is not a valid integer value for the track bar " + control.Name());
      control.Set("Position", std::to_string(*position));
    }
  }

  void Button(Control& control) {
    if (!control.IsA("TAeroButton")) {
      Charset(control);
      Buffered(control);
    }
    Attach(control, "OnClick", "Button1Click");
    BindDesignText(ctx, page, control, "Caption");
  }

  void AeroButton(Control& control) {
    Charset(control);
    Attach(control, "OnClick", "AeroButton1Click");
    BindDesignText(ctx, page, control, "Caption");
  }

  void AeroBackButton(Control& control) { Attach(control, "OnClick", "AeroBackButton1Click"); }
  void AeroPngButton(Control& control) { Attach(control, "OnClick", "AeroPngButton1Click"); }

  void BmpButton(Control& control) {
    Charset(control);
    Buffered(control);
    Attach(control, "OnClick", "Button1Click");
    BindDesignText(ctx, page, control, "Caption");
  }

  void TabSheet(Control& control) {
    Buffered(control);
    BindDesignText(ctx, page, control, "Caption");
  }

  void SpeedButton(Control& control) {
    Charset(control);
    Attach(control, "OnClick", "SpeedButton1Click");
    BindDesignText(ctx, page, control, "Caption");
  }

  void BitBtn(Control& control) {
    Charset(control);
    Buffered(control);
    Attach(control, "OnClick", "BitBtn1Click");
    BindDesignText(ctx, page, control, "Caption");
  }

  void Image(Control& control) {
    Attach(control, "OnClick", "Image1Click");
    std::string file = ctx.vars.Expand("$" + control.Name() + "$");
    if (ctx.services.FileExists(file)) control.LoadFromFile(file);
  }

  void Shape(Control& control) { Attach(control, "OnMouseUp", "Shape1MouseUp"); }

  // Memos and rich edits: the design text without a second translation, the
  // variable or the expanded text, readme and licence files, the scroll watch.
  void TextDocument(Control& control, bool rich) {
    Charset(control);
    if (!rich) Buffered(control);
    std::string key = DesignTextStore::Key(page.Identifier(), control.Name());
    if (!ctx.designTexts.Contains(key)) {
      std::string text = control.Text("Text");
      if (ctx.services.LanguageLoaded())
        if (auto translated = ctx.services.TranslateControl(page.Identifier(), control.Name())) text = *translated;
      ctx.designTexts.Remember(key, text);
    }
    control.Set("Text", *ctx.designTexts.Find(key));

    std::string hint = control.Hint();
    if (hint.empty())
      control.Set("ReadOnly", "True");
    else
      Attach(control, "OnChange", rich ? "RichEdit1Change" : "Memo1Change");
    if (rich) control.Set("ScrollBars", "ssBoth");

    std::int64_t tag = control.Tag();
    if ((tag == 1 || tag == 2) && control.Number("MaxLength", 0) < kDocumentLength)
      control.Set("MaxLength", std::to_string(kDocumentLength));

    if (!hint.empty()) {
      if (auto value = Value(control)) control.Set("Text", ReplaceAll(FoldBackslashes(*value), "$NEWLINE$", "\r\n"));
    } else {
      control.Set("Text", ReplaceAll(ctx.vars.Expand(control.Text("Text")), "$NEWLINE$", "\r\n"));
    }

    if (tag == 1 || tag == 2) LoadDocument(control, rich, tag == 1 ? "readme" : "license");

    Control*& watched = rich ? page.watchedRichEdit : page.watchedMemo;
    if (!watched && control.Flag("ReadOnly")) {
      watched = &control;
      std::string bars = control.Text("ScrollBars");
      if (!EqualsNoCase(bars, "ssVertical") && !EqualsNoCase(bars, "ssBoth")) {
        control.Set("MaxLength", std::to_string(kUnlimitedLength));
      } else {
        Page* owner = &page;
        control.WatchScrolling([owner] { ApplyControlRules(*owner); });
      }
    }
    if (!rich) control.FitScrollBars();
  }

  void LoadDocument(Control& control, bool rich, const std::string& base) {
    std::string language = Language();
    const std::string& folder = ctx.supportFolder;
    std::vector<std::string> candidates;
    if (rich) {
      candidates.push_back(folder + base + "." + language + ".rtf");
      candidates.push_back(folder + base + ".rtf");
    }
    candidates.push_back(folder + base + "." + language + ".txt");
    candidates.push_back(folder + base + ".txt");
    for (const std::string& file : candidates)
      if (ctx.services.FileExists(file) && control.LoadFromFile(file)) return;
    std::string hint = "Add a " + base + "." + language +
                       (rich ? ".rtf or " + base + ".rtf, or " + base + "." + language + ".txt or " : ".txt or ") +
                       base + ".txt file to your project as a support file/creative to display it here.";
    control.Set("Text", hint);
  }

  void CheckBox(Control& control, std::string_view handler) {
    Charset(control);
    Attach(control, "OnClick", handler);
    if (auto value = Value(control)) control.Set("Checked", EditorBool(IsTrue(*value)));
    BindDesignText(ctx, page, control, "Caption");
  }

  void ListBox(Control& control) {
    Charset(control);
    Buffered(control);
    DesignItems(control);
    Attach(control, "OnClick", "ListBox1Click");
    if (auto value = Value(control)) {
      std::vector<std::string> items = control.Items();
      auto it = std::find(items.begin(), items.end(), *value);
      if (it != items.end()) control.Set("ItemIndex", std::to_string(it - items.begin()));
    }
  }

  void HtmlViewer(Control& control) {
    Charset(control, "Charset");
    Buffered(control);
    Attach(control, "OnMetaRefresh", "htmlLite1MetaRefresh");
    Attach(control, "OnHotSpotClick", "htmlLite1HotSpotClick");
    if (control.Tag() != 1) return;
    if (!ctx.metaRefreshOrigin.empty() && control.LoadFromFile(ctx.metaRefreshOrigin)) return;
    for (const std::string& file :
         {ctx.supportFolder + "index." + Language() + ".htm", ctx.supportFolder + "index.htm"})
      if (ctx.services.FileExists(file) && control.LoadFromFile(file)) return;
    control.Set("Text", kIndexMissing);
  }

  void FlashFrame(Control& control) {
    Charset(control);
    Buffered(control);
    if (control.Tag() != 1) return;
    for (const std::string& file :
         {ctx.supportFolder + "movie." + Language() + ".swf", ctx.supportFolder + "movie.swf"})
      if (ctx.services.FileExists(file) && control.LoadFromFile(file)) return;
    control.Set("Caption", kMovieMissing);
  }

  void Animate(Control& control) {
    Buffered(control);
    try {
      control.Set("Active", "True");
    } catch (...) {
      // An animation that cannot play leaves the page as it is.
    }
  }

  void TreeView(Control& control) {
    Charset(control);
    Buffered(control);
    control.Set("HideSelection", "False");
    Attach(control, "OnChange", "TreeView1Change");
    control.Set("ReadOnly", "True");
    for (Control::NodeId node : control.Nodes()) control.SetNodeText(node, ctx.vars.Expand(control.NodeText(node)));
    if (control.Tag() == 1) {
      control.Set("ComponentImages", "True");
      FillComponentTree(ctx, control);
      control.ExpandAll();
      std::vector<Control::NodeId> nodes = control.Nodes();
      if (!nodes.empty()) control.SelectNode(nodes.front());
      Attach(control, "OnMouseUp", "TreeView1MouseUp");
      Attach(control, "OnKeyUp", "TreeView1KeyUp");
    }
    page.boundTrees.push_back(&control);
  }

  void CheckListBox(Control& control) {
    Charset(control);
    Buffered(control);
    DesignItems(control);
    Attach(control, "OnClick", "CheckListBox1Click");
    if (auto value = Value(control)) {
      std::vector<std::string> items = control.Items();
      for (const std::string& line : SplitLines(*value))
        for (size_t i = 0; i < items.size(); ++i)
          if (items[i] == line) control.SetItemChecked(i, true);
    }
    if (control.Tag() == 1) {
      Attach(control, "OnClickCheck", "CheckListBox1ClickCheck");
      FillComponentList(ctx, control);
    } else if (!control.Hint().empty()) {
      Attach(control, "OnClickCheck", "CheckListBox1ClickCheck");
    }
    page.boundCheckLists.push_back(&control);
  }

  void ComboBox(Control& control) {
    Charset(control);
    Buffered(control);
    DesignItems(control);
    Attach(control, "OnChange", "ComboBox1Change");
    if (control.Hint().empty()) return;
    Attach(control, "OnClick", "ComboBox1Click");
    auto value = Value(control);
    if (!value) return;
    if (EqualsNoCase(control.Text("Style"), "csDropDownList")) {
      std::vector<std::string> items = control.Items();
      for (size_t i = 0; i < items.size(); ++i)
        if (EqualsNoCase(items[i], *value)) {
          control.Set("ItemIndex", std::to_string(i));
          break;
        }
    } else {
      control.Set("Text", *value);
    }
  }

  // Defaults of empty edits by Tag.
  static const char* EditDefault(std::int64_t tag) {
    switch (tag) {
      case 1:
        return "$STARTMENU$";
      case 2:
        return "$TARGETDIR$";
      case 3:
        return "$USERNAME$";
      case 4:
        return "$USERCOMPANY$";
    }
    return nullptr;
  }

  void Edit(Control& control) {
    Charset(control);
    Buffered(control);
    Attach(control, "OnChange", "Edit1Change");
    BindDesignText(ctx, page, control, "Text", !ctx.services.LanguageLoaded());
    if (auto value = Value(control)) control.Set("Text", FoldBackslashes(*value));
    if (control.Text("Text").empty())
      if (const char* fallback = EditDefault(control.Tag()))
        control.Set("Text", FoldBackslashes(ctx.vars.Expand(fallback)));
  }

  void MaskEdit(Control& control) {
    Charset(control);
    Buffered(control);
    Attach(control, "OnChange", "MaskEdit1Change");
    Attach(control, "OnKeyUp", "MaskEdit1KeyUp");
    BindDesignText(ctx, page, control, "Text", !ctx.services.LanguageLoaded());
    if (auto value = Value(control)) control.Set("Text", *value);
    if (control.Text("Text").empty())
      if (const char* fallback = EditDefault(control.Tag())) control.Set("Text", ctx.vars.Expand(fallback));
  }
};

using RowFunction = void (*)(Binder&, Control&);

struct Row {
  std::string_view cls;
  RowFunction bind;
};

// The rows in processing order.
const Row kRows[] = {
    {"TListView", [](Binder& b, Control& c) { b.ListView(c); }},
    {"TFileListBox", [](Binder& b, Control& c) { b.FileListBox(c); }},
    {"TPTShellList", [](Binder& b, Control& c) { b.ShellList(c); }},
    {"TDirectoryListBox", [](Binder& b, Control& c) { b.DirectoryListBox(c); }},
    {"TPTShellTree", [](Binder& b, Control& c) { b.ShellTree(c); }},
    {"TFilterComboBox", [](Binder& b, Control& c) { b.FilterComboBox(c); }},
    {"TDriveComboBox", [](Binder& b, Control& c) { b.DriveComboBox(c); }},
    {"TPTShellCombo", [](Binder& b, Control& c) { b.ShellCombo(c); }},
    {"TLabel", [](Binder& b, Control& c) { b.Label(c); }},
    {"TGlowLabel", [](Binder& b, Control& c) { b.GlowLabel(c); }},
    {"TPanel", [](Binder& b, Control& c) { b.Container(c); }},
    {"TGroupBox", [](Binder& b, Control& c) { b.Container(c); }},
    {"TStaticText", [](Binder& b, Control& c) { b.Container(c); }},
    {"TProgressBar", [](Binder& b, Control& c) { b.ProgressBar(c); }},
    {"TPageControl", [](Binder& b, Control& c) { b.PageControl(c); }},
    {"TGauge", [](Binder& b, Control& c) { b.Gauge(c); }},
    {"TTrackBar", [](Binder& b, Control& c) { b.TrackBar(c); }},
    {"TButton", [](Binder& b, Control& c) { b.Button(c); }},
    {"TAeroButton", [](Binder& b, Control& c) { b.AeroButton(c); }},
    {"TAeroBackButton", [](Binder& b, Control& c) { b.AeroBackButton(c); }},
    {"TAeroPngButton", [](Binder& b, Control& c) { b.AeroPngButton(c); }},
    {"TRzBmpButton", [](Binder& b, Control& c) { b.BmpButton(c); }},
    {"TTabSheet", [](Binder& b, Control& c) { b.TabSheet(c); }},
    {"TSpeedButton", [](Binder& b, Control& c) { b.SpeedButton(c); }},
    {"TBitBtn", [](Binder& b, Control& c) { b.BitBtn(c); }},
    {"TImage", [](Binder& b, Control& c) { b.Image(c); }},
    {"TShape", [](Binder& b, Control& c) { b.Shape(c); }},
    {"TMemo", [](Binder& b, Control& c) { b.TextDocument(c, false); }},
    {"TRichEdit", [](Binder& b, Control& c) { b.TextDocument(c, true); }},
    {"TRzCheckBox", [](Binder& b, Control& c) { b.CheckBox(c, "CheckBox1Click"); }},
    {"TRzRadioButton", [](Binder& b, Control& c) { b.CheckBox(c, "RadioButton1Click"); }},
    {"TListBox", [](Binder& b, Control& c) { b.ListBox(c); }},
    {"THTMLViewer", [](Binder& b, Control& c) { b.HtmlViewer(c); }},
    {"TFlashFrame", [](Binder& b, Control& c) { b.FlashFrame(c); }},
    {"TAnimate", [](Binder& b, Control& c) { b.Animate(c); }},
    {"TTreeView", [](Binder& b, Control& c) { b.TreeView(c); }},
    {"TCheckListBox", [](Binder& b, Control& c) { b.CheckListBox(c); }},
    {"TComboBox", [](Binder& b, Control& c) { b.ComboBox(c); }},
    {"TEdit", [](Binder& b, Control& c) { b.Edit(c); }},
    {"TMaskEdit", [](Binder& b, Control& c) { b.MaskEdit(c); }},
};

constexpr std::string_view kFormDesigner = "cmpFormDesigner";

}  // namespace

std::string CaptionSuffix() { return " - Quillmere Wizard"; }

std::optional<std::string> BoundValue(WizardContext& ctx, Control& control) {
  std::string hint = control.Hint();
  if (hint.empty()) return std::nullopt;
  std::string name = NameOrAsWritten(hint);
  if (!ctx.vars.Exists(name)) return std::nullopt;
  return ctx.vars.Get(name);
}

std::string ExistingTargetFolder(WizardContext& ctx) {
  std::string target = ctx.vars.ExpandPath(ctx.vars.Expand("$TARGETDIR$"));
  std::string existing =
      DeepestExistingFolder(target, [&](const std::string& f) { return ctx.services.FolderExists(f); });
  return existing.empty() ? existing : WithTrailingBackslash(existing);
}

void BindDesignText(WizardContext& ctx, Page& page, Control& control, std::string_view property, bool expand) {
  std::string key = DesignTextStore::Key(page.Identifier(), control.IsForm() ? page.Identifier() : control.Name());
  bool language = ctx.services.LanguageLoaded();
  std::optional<std::string> translated;
  if (language)
    translated =
        ctx.services.TranslateControl(page.Identifier(), control.IsForm() ? page.Identifier() : control.Name());
  if (!ctx.designTexts.Contains(key)) ctx.designTexts.Remember(key, translated ? *translated : control.Text(property));
  std::string stored = *ctx.designTexts.Find(key);
  control.Set(property, stored);
  std::string text = language ? (translated ? *translated : stored) : control.Text(property);
  control.Set(property, expand ? ctx.vars.Expand(text) : text);
}

void BindPage(WizardContext& ctx, Page& page) {
  Binder binder{ctx, page, ExistingTargetFolder(ctx)};
  page.boundTrees.clear();
  page.boundCheckLists.clear();
  {
    GuardScope guard(ctx);
    std::vector<Control*> work;
    for (Control* control : page.Controls())
      if (!EqualsNoCase(control->Name(), kFormDesigner)) work.push_back(control);
    for (Control* control : work)
      for (const Row& row : kRows)
        if (control->IsA(row.cls)) row.bind(binder, *control);
    binder.Form(page.Form());
    RefreshInformationLabels(ctx, page);
    ApplyControlRules(page);
  }
  for (Control* tree : page.boundTrees) FireEvent(ctx, page, *tree, "OnChange");
  for (Control* list : page.boundCheckLists) {
    FireEvent(ctx, page, *list, "OnClick");
    if (list->Tag() == 1 || !list->Hint().empty()) FireEvent(ctx, page, *list, "OnClickCheck");
  }
}

void ReleasePage(WizardContext& ctx, Page& page) {
  GuardScope guard(ctx);
  for (const auto& [control, event] : page.attached) control->SetHandler(event, "");
  page.attached.clear();
  for (Control* control : page.Controls()) {
    if (control->IsA("TTreeView")) control->Set("ReadOnly", "True");
    if (control->IsA("TFlashFrame")) control->Set("Playing", "False");
  }
  for (Control** watched : {&page.watchedMemo, &page.watchedRichEdit}) {
    if (*watched && (*watched)->Flag("ReadOnly")) {
      (*watched)->StopScrollWatch();
      *watched = nullptr;
    }
  }
  RefreshInformationLabels(ctx, page);
  ApplyControlRules(page);
}

}  // namespace qm::ui
