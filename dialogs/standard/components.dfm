object ComponentsPage: TPoolTemplate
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
    TabOrder = 7
    object HeaderTitle: TLabel
      Left = 16
      Top = 10
      Width = 412
      Height = 14
      AutoSize = False
      Caption = 'Custom Setup'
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
      Caption = 'Select the program features you want installed.'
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
    Height = 28
    AutoSize = False
    Caption = 
      'Click the icon of a feature in the list below to change how it w' +
      'ill be installed.'
    WordWrap = True
  end
  object ComponentTree: TTreeView
    Left = 16
    Top = 96
    Width = 260
    Height = 164
    HideSelection = False
    Indent = 19
    ReadOnly = True
    Tag = 1
    TabOrder = 0
    OnChange = TreeView1Change
    OnKeyUp = TreeView1KeyUp
    OnMouseUp = TreeView1MouseUp
  end
  object DescriptionGroup: TGroupBox
    Left = 288
    Top = 90
    Width = 196
    Height = 170
    Caption = 'Feature Description'
    TabOrder = 1
    object DescriptionLabel: TStaticText
      Left = 8
      Top = 18
      Width = 180
      Height = 110
      AutoSize = False
      Tag = 2
      TabOrder = 0
    end
    object ComponentSizeLabel: TStaticText
      Left = 8
      Top = 140
      Width = 180
      Height = 17
      AutoSize = False
      Tag = 3
      TabOrder = 1
    end
  end
  object RequiredCaption: TLabel
    Left = 16
    Top = 270
    Width = 190
    Height = 14
    AutoSize = False
    Caption = 'Space required:'
  end
  object RequiredLabel: TStaticText
    Left = 210
    Top = 270
    Width = 274
    Height = 17
    AutoSize = False
    Tag = 4
    TabOrder = 2
  end
  object AvailableCaption: TLabel
    Left = 16
    Top = 290
    Width = 190
    Height = 14
    AutoSize = False
    Caption = 'Space available on the drive:'
  end
  object AvailableLabel: TStaticText
    Left = 210
    Top = 290
    Width = 274
    Height = 17
    AutoSize = False
    Tag = 5
    TabOrder = 3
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
    TabOrder = 4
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
    TabOrder = 5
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
    TabOrder = 6
    OnClick = Button1Click
  end
end
