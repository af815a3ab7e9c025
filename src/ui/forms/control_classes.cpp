#include "ui/forms/control_classes.h"

#include <array>

#include "ui/forms/form_tree.h"

namespace qm::forms {

namespace {

constexpr std::array<std::string_view, 44> kControlClasses = {
    "TLabel",         "TEdit",           "TMemo",           "TButton",        "TRzCheckBox",
    "TRzRadioButton", "TListBox",        "TComboBox",       "TGroupBox",      "TPanel",
    "TBitBtn",        "TSpeedButton",    "TMaskEdit",       "TImage",         "TShape",
    "TBevel",         "TStaticText",     "TGauge",          "TPageControl",   "TTabSheet",
    "TRichEdit",      "TTrackBar",       "TProgressBar",    "TUpDown",        "TAnimate",
    "TCheckListBox",  "TTreeView",       "THTMLViewer",     "TFileListBox",   "TDirectoryListBox",
    "TDriveComboBox", "TFilterComboBox", "TPTShellTree",    "TPTShellList",   "TPTShellCombo",
    "TFlashFrame",    "TRzFormShape",    "TRzBmpButton",    "TVistaGlass",    "TGlowLabel",
    "TAeroButton",    "TAeroPngImage",   "TAeroBackButton", "TAeroPngButton",
};

}  // namespace

std::span<const std::string_view> registered_control_classes() { return kControlClasses; }

bool is_registered_control_class(std::string_view class_name) {
  for (std::string_view registered : kControlClasses) {
    if (same_name(registered, class_name)) return true;
  }
  return false;
}

}  // namespace qm::forms
