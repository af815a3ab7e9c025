/*
 * Builds the window control for a design class. The class is looked up, ignoring case, in a fixed
 * table that maps each registered class name to the maker of its family. The maker receives the
 * table's own spelling of the class, not the caller's, so makers can compare class names exactly.
 * An unknown class throws std::runtime_error, and the message names the class.
 */
#include "ui/controls/control_factory.h"

#include <stdexcept>

#include "script/text.h"

namespace qm::ui {

namespace {

using Maker = std::unique_ptr<WindowControl> (*)(const std::string&, const std::string&, ControlHost&);

// One row of the table: a class name together with the function that builds it.
struct Family {
  std::string_view cls;
  Maker make;
};

// Every registered class and the family that builds it.
constexpr Family kFamilies[] = {
    {"TLabel", MakeTextControl},
    {"TStaticText", MakeTextControl},
    {"TGlowLabel", MakeTextControl},
    {"TFlashFrame", MakeTextControl},
    {"TVistaGlass", MakeTextControl},
    {"TButton", MakeButtonControl},
    {"TBitBtn", MakeButtonControl},
    {"TSpeedButton", MakeButtonControl},
    {"TRzBmpButton", MakeButtonControl},
    {"TAeroButton", MakeButtonControl},
    {"TAeroBackButton", MakeButtonControl},
    {"TAeroPngButton", MakeButtonControl},
    {"TGroupBox", MakeButtonControl},
    {"TRzCheckBox", MakeButtonControl},
    {"TRzRadioButton", MakeButtonControl},
    {"TEdit", MakeEditControl},
    {"TMaskEdit", MakeEditControl},
    {"TMemo", MakeEditControl},
    {"TRichEdit", MakeEditControl},
    {"TListBox", MakeListControl},
    {"TCheckListBox", MakeListControl},
    {"TComboBox", MakeListControl},
    {"TProgressBar", MakeRangeControl},
    {"TTrackBar", MakeRangeControl},
    {"TUpDown", MakeRangeControl},
    {"TAnimate", MakeRangeControl},
    {"TPanel", MakePaintedControl},
    {"TBevel", MakePaintedControl},
    {"TShape", MakePaintedControl},
    {"TGauge", MakePaintedControl},
    {"TImage", MakePaintedControl},
    {"TAeroPngImage", MakePaintedControl},
    {"TRzFormShape", MakePaintedControl},
    {"TTabSheet", MakePageControl},
    {"TPageControl", MakePageControl},
    {"TTreeView", MakeTreeControl},
    {"TFileListBox", MakeFolderControl},
    {"TDirectoryListBox", MakeFolderControl},
    {"TDriveComboBox", MakeFolderControl},
    {"TFilterComboBox", MakeFolderControl},
    {"TPTShellTree", MakeFolderControl},
    {"TPTShellList", MakeFolderControl},
    {"TPTShellCombo", MakeFolderControl},
    {"THTMLViewer", MakeHtmlControl},
};

}  // namespace

std::unique_ptr<WindowControl> CreateWindowControl(const std::string& className, const std::string& name,
                                                   ControlHost& host) {
  // A linear scan in table order; since each name appears in one row, the first case-insensitive
  // match is the only match.
  for (const Family& family : kFamilies)
    if (EqualsNoCase(family.cls, className)) return family.make(std::string(family.cls), name, host);
  throw std::runtime_error("Class " + className + " not found");
}

}  // namespace qm::ui
