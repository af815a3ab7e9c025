object MaintenancePage: TPoolTemplate
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsDialog
  Caption = '$TITLE$'
  ClientHeight = 360
  ClientWidth = 500
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  OnCanResize = FormCanResize
  OnCloseQuery = FormCloseQuery
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object HeaderPanel: TPanel
    Left = 0
    Top = 0
    Width = 500
    Height = 58
    BevelOuter = bvNone
    Color = clWindow
    ParentBackground = False
    TabOrder = 6
    object HeaderTitle: TLabel
      Left = 16
      Top = 10
      Width = 412
      Height = 14
      AutoSize = False
      Caption = 'Program Maintenance'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -11
      Font.Name = 'Tahoma'
      Font.Style = [fsBold]
      ParentFont = False
      Transparent = True
      WordWrap = True
    end
    object HeaderText: TLabel
      Left = 28
      Top = 28
      Width = 400
      Height = 28
      AutoSize = False
      Caption = 'Modify, repair, or remove the program.'
      Transparent = True
      WordWrap = True
    end
    object HeaderImage: TImage
      Left = 440
      Top = 5
      Width = 48
      Height = 48
      Center = True
      Transparent = True
    end
  end
  object HeaderBevel: TBevel
    Left = 0
    Top = 58
    Width = 500
    Height = 2
    Shape = bsBottomLine
  end
  object IntroLabel: TLabel
    Left = 16
    Top = 68
    Width = 468
    Height = 30
    AutoSize = False
    Caption = 
      'Welcome to the Setup Wizard for $TITLE$. Please choose what Setu' +
      'p should do.'
    WordWrap = True
  end
  object ModifyRadio: TRzRadioButton
    Left = 16
    Top = 100
    Width = 468
    Height = 17
    Caption = '&Modify'
    Checked = True
    Hint = 'MODIFY'
    TabOrder = 0
    TabStop = True
    OnClick = RadioButton1Click
  end
  object ModifyNote: TLabel
    Left = 34
    Top = 120
    Width = 450
    Height = 28
    AutoSize = False
    Caption = 'Change which program features are installed.'
    WordWrap = True
  end
  object RepairRadio: TRzRadioButton
    Left = 16
    Top = 160
    Width = 468
    Height = 17
    Caption = 'Re&pair'
    Hint = 'REPAIR'
    TabOrder = 1
    TabStop = True
    OnClick = RadioButton1Click
  end
  object RepairNote: TLabel
    Left = 34
    Top = 180
    Width = 450
    Height = 28
    AutoSize = False
    Caption = 
      'Repair installation errors: missing or damaged files, shortcuts ' +
      'and registry entries are restored.'
    WordWrap = True
  end
  object RemoveRadio: TRzRadioButton
    Left = 16
    Top = 220
    Width = 468
    Height = 17
    Caption = '&Remove'
    Hint = 'REMOVE'
    TabOrder = 2
    TabStop = True
    OnClick = RadioButton1Click
  end
  object RemoveNote: TLabel
    Left = 34
    Top = 240
    Width = 450
    Height = 28
    AutoSize = False
    Caption = 'Remove $TITLE$ from your computer.'
    WordWrap = True
  end
  object FooterBevel: TBevel
    Left = 0
    Top = 312
    Width = 500
    Height = 2
    Shape = bsTopLine
  end
  object BackButton: TButton
    Left = 252
    Top = 326
    Width = 75
    Height = 23
    Caption = '< &Back'
    Enabled = False
    Tag = 2
    TabOrder = 3
    OnClick = Button1Click
  end
  object NextButton: TButton
    Left = 327
    Top = 326
    Width = 75
    Height = 23
    Caption = '&Next >'
    Default = True
    Tag = 1
    TabOrder = 4
    OnClick = Button1Click
  end
  object CancelButton: TButton
    Left = 413
    Top = 326
    Width = 75
    Height = 23
    Cancel = True
    Caption = 'Cancel'
    Tag = 3
    TabOrder = 5
    OnClick = Button1Click
  end
end
