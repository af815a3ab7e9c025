object SetupTypePage: TPoolTemplate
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
      Caption = 'Setup Type'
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
      Caption = 'Choose the setup type that best suits your needs.'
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
    Top = 72
    Width = 468
    Height = 14
    AutoSize = False
    Caption = 'Please select a setup type.'
  end
  object CompleteRadio: TRzRadioButton
    Left = 16
    Top = 100
    Width = 468
    Height = 17
    Caption = '&Complete'
    Checked = True
    Hint = 'COMPLETE'
    TabOrder = 0
    TabStop = True
    OnClick = RadioButton1Click
  end
  object CompleteNote: TLabel
    Left = 34
    Top = 120
    Width = 450
    Height = 28
    AutoSize = False
    Caption = 
      'All program features will be installed. (Requires the most disk ' +
      'space.)'
    WordWrap = True
  end
  object MinimumRadio: TRzRadioButton
    Left = 16
    Top = 160
    Width = 468
    Height = 17
    Caption = '&Minimal'
    Hint = 'MINIMUM'
    TabOrder = 1
    TabStop = True
    OnClick = RadioButton1Click
  end
  object MinimumNote: TLabel
    Left = 34
    Top = 180
    Width = 450
    Height = 28
    AutoSize = False
    Caption = 'Only the features the program needs to run will be installed.'
    WordWrap = True
  end
  object CustomRadio: TRzRadioButton
    Left = 16
    Top = 220
    Width = 468
    Height = 17
    Caption = 'C&ustom'
    Hint = 'PERSONALIZED'
    TabOrder = 2
    TabStop = True
    OnClick = RadioButton1Click
  end
  object CustomNote: TLabel
    Left = 34
    Top = 240
    Width = 450
    Height = 28
    AutoSize = False
    Caption = 
      'Choose which program features you want installed. Recommended fo' +
      'r advanced users.'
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
