/*
 * Decides whether a property name belongs to a control class, using name lists held as single
 * blank-separated strings. A class outside the catalogue accepts every name. A catalogued class
 * accepts the common control names and prefixes, the windowed names unless it is a graphic class,
 * its own list, and its extra list of names and sub-object prefixes. AnyName walks those strings,
 * and In and UnderPrefix apply exact and prefix tests, all ignoring case.
 */
#include "ui/model/class_properties.h"

namespace qm::ui {

namespace {

// Names separated by blanks.
using Names = std::string_view;

// Every control: position, state, identity, font and colour. Dotted names
// below a prefix ("Font.Color") belong to the prefix's object.
constexpr Names kControl = "Name Tag Hint ShowHint ParentShowHint Left Top Width Height Visible Enabled Cursor "
    "Align Anchors AlignWithMargins HelpContext HelpKeyword HelpType PopupMenu DragCursor "
    "DragKind DragMode Color ParentColor ParentFont BiDiMode ParentBiDiMode";
// "On" has no dot, so it matches every event name such as OnClick or OnChange.
constexpr Names kControlPrefixes = "Font. Constraints. Margins. On";
// Controls with a window of their own.
constexpr Names kWindowed = "TabOrder TabStop DoubleBuffered ParentDoubleBuffered Ctl3D ParentCtl3D ImeMode ImeName";
constexpr Names kWindowedPrefixes = "Padding.";

// These classes get no windowed names, so TabOrder or Padding.Left is refused for them.
constexpr Names kGraphicClasses = "TLabel TSpeedButton TImage TShape TBevel TGauge";

constexpr Names kEdit = "Text ReadOnly MaxLength AutoSelect AutoSize BorderStyle CharCase HideSelection "
    "OEMConvert PasswordChar NumbersOnly TextHint Alignment SelText SelStart SelLength "
    "Modified";
constexpr Names kMemo = "Text Lines ReadOnly MaxLength Alignment BorderStyle HideSelection OEMConvert "
    "ScrollBars WantReturns WantTabs WordWrap SelText SelStart SelLength Modified "
    "PlainText";
constexpr Names kList = "Items ItemIndex ItemHeight Columns ExtendedSelect IntegralHeight MultiSelect Sorted "
    "Style TabWidth BorderStyle AutoComplete Count";
constexpr Names kCombo = "Items ItemIndex ItemHeight Text MaxLength AutoComplete AutoDropDown AutoCloseUp "
    "CharCase DropDownCount Sorted Style SelText SelStart SelLength";
constexpr Names kButton = "Caption Default Cancel ModalResult WordWrap Style";

struct ClassEntry {
  std::string_view name;
  Names properties;
  // Empty for most classes; entries ending in "." are prefixes, the others whole names.
  Names more = "";
};

// The form library's classes with the properties they publish beyond those of
// every control (and the few public ones designs and rules use).
const ClassEntry kClasses[] = {
    {"TLabel", "Caption Alignment AutoSize FocusControl Layout ShowAccelChar Transparent WordWrap EllipsisPosition"},
    {"TStaticText", "Caption Alignment AutoSize BorderStyle FocusControl ShowAccelChar Transparent"},
    {"TEdit", kEdit},
    {"TMaskEdit", kEdit, "EditMask"},
    {"TMemo", kMemo},
    {"TRichEdit", kMemo},
    {"TButton", kButton},
    {"TBitBtn", kButton, "Kind Glyph Layout Margin NumGlyphs Spacing"},
    {"TSpeedButton", "Caption AllowAllUp Down Flat Glyph GroupIndex Layout Margin NumGlyphs Spacing Transparent"},
    {"TListBox", kList},
    {"TCheckListBox", kList, "AllowGrayed Flat HeaderColor HeaderBackgroundColor"},
    {"TComboBox", kCombo},
    {"TGroupBox", "Caption ParentBackground"},
    {"TPanel", "Caption Alignment VerticalAlignment AutoSize BevelInner BevelOuter BevelKind "
        "BevelWidth BorderStyle BorderWidth FullRepaint Locked ParentBackground ShowCaption"},
    {"TImage", "AutoSize Center IncrementalDisplay Picture Proportional Stretch Transparent CurrentFile"},
    {"TShape", "Brush Pen Shape", "Brush. Pen."},
    {"TBevel", "Shape Style"},
    {"TGauge", "BackColor BorderStyle ForeColor Kind MaxValue MinValue Progress ShowText PercentDone"},
    {"TPageControl", "ActivePage HotTrack Images MultiLine OwnerDraw RaggedRight ScrollOpposite Style "
        "TabHeight TabIndex TabPosition TabWidth ActivePageIndex"},
    {"TTabSheet", "Caption Highlighted ImageIndex PageIndex TabVisible"},
    {"TTrackBar", "Position Min Max Frequency LineSize PageSize Orientation SelEnd SelStart "
        "SliderVisible ThumbLength TickMarks TickStyle ShowSelRange"},
    {"TProgressBar", "Position Min Max Orientation Smooth Step Style MarqueeInterval BarColor "
        "BackgroundColor SmoothReverse State"},
    {"TUpDown", "Position Min Max Associate AlignButton ArrowKeys Increment Orientation Thousands Wrap"},
    {"TAnimate", "Active AutoSize Center CommonAVI FileName Open Repetitions StartFrame StopFrame Timers Transparent"},
    {"TTreeView", "Items AutoExpand ChangeDelay HideSelection HotTrack Images Indent MultiSelect "
        "ReadOnly RightClickSelect RowSelect ShowButtons ShowLines ShowRoot SortType "
        "StateImages ToolTips BorderStyle Selected",
     "Items."},
    {"TFileListBox", kList, "Directory FileEdit FileName FileType Mask ShowGlyphs Drive"},
    {"TDirectoryListBox", kList, "Directory DirLabel FileList Drive"},
    {"TDriveComboBox", "Drive DirList TextCase Text Items ItemIndex"},
    {"TFilterComboBox", "Filter FileList Mask Text Items ItemIndex"},
};

// Calls test on each name of the list until it holds.
template <class Test>
bool AnyName(Names names, Test test) {
  while (!names.empty()) {
    std::size_t end = names.find(' ');
    // For the last name find gives npos, and substr then takes the rest of the list.
    std::string_view name = names.substr(0, end);
    // Empty pieces, as from doubled blanks, are skipped rather than tested.
    if (!name.empty() && test(name)) return true;
    // After the last name the list becomes empty and the loop ends; "A B" is tested as "A" and
    // then "B".
    names = end == std::string_view::npos ? std::string_view() : names.substr(end + 1);
  }
  return false;
}

bool In(Names names, std::string_view property) {
  return AnyName(names, [&](std::string_view name) { return EqualsNoCase(name, property); });
}

// With prefix "Font.", both "Font.Color" and "font.size" match, but "Font" alone does not.
bool UnderPrefix(Names prefixes, std::string_view property) {
  return AnyName(prefixes, [&](std::string_view prefix) { return StartsWithNoCase(property, prefix); });
}

}  // namespace

bool ClassHasProperty(std::string_view className, std::string_view property) {
  const ClassEntry* entry = nullptr;
  // Class names compare ignoring case, so "tedit" finds the TEdit row.
  for (const ClassEntry& candidate : kClasses)
    if (EqualsNoCase(candidate.name, className)) entry = &candidate;
  if (!entry) return true;  // a component pack's class
  // The common names are checked first; for TEdit, Left is accepted here, while Caption falls
  // through every test and is refused.
  if (In(kControl, property) || UnderPrefix(kControlPrefixes, property)) return true;
  // TabOrder is accepted for TButton but refused for TLabel, which is a graphic class and has no
  // such name in its own row.
  if (!In(kGraphicClasses, className) && (In(kWindowed, property) || UnderPrefix(kWindowedPrefixes, property)))
    return true;
  if (In(entry->properties, property)) return true;
  // The second list holds more names, and for a few classes the prefixes of
  // their sub-objects (ending in "."), which take every name below them.
  return AnyName(entry->more, [&](std::string_view more) {
    // For TShape, "Brush.Color" matches the prefix "Brush.", while plain "Brush" was already
    // matched by its own list.
    return more.ends_with('.') ? StartsWithNoCase(property, more) : EqualsNoCase(more, property);
  });
}

bool ControlHasProperty(Control& control, std::string_view property) {
  // The form accepts every name. For other controls, a property the design stored counts even when
  // the catalogue lacks it, and otherwise the class catalogue decides.
  return control.IsForm() || control.HasStored(property) || ClassHasProperty(control.ClassName(), property);
}

}  // namespace qm::ui
