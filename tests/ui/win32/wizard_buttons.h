// The Back, Next and Cancel buttons of a test page of 420 x 300, as design
// text: Next is the default button, Cancel the cancel button.
#pragma once

namespace qm::ui::testing {

inline constexpr const char* kWizardButtons = R"(  object BackButton: TButton
    Left = 170
    Top = 266
    Width = 75
    Height = 23
    Caption = '< &Back'
    Tag = 2
    TabOrder = 90
  end
  object NextButton: TButton
    Left = 250
    Top = 266
    Width = 75
    Height = 23
    Caption = '&Next >'
    Default = True
    Tag = 1
    TabOrder = 91
  end
  object CancelButton: TButton
    Left = 335
    Top = 266
    Width = 75
    Height = 23
    Caption = 'Cancel'
    Cancel = True
    Tag = 3
    TabOrder = 92
  end
)";

}  // namespace qm::ui::testing
