object DestinationPage: TPoolTemplate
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
      Caption = 'Destination Folder'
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
      Caption = 'Choose the folder in which Setup will install the program.'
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
    Top = 76
    Width = 468
    Height = 42
    AutoSize = False
    Caption = 
      'Setup will install $TITLE$ in the following folder. To install i' +
      'nto a different folder, type its path or click Browse and select' +
      ' another folder.'
    WordWrap = True
  end
  object FolderLabel: TLabel
    Left = 16
    Top = 128
    Width = 468
    Height = 14
    AutoSize = False
    Caption = 'Destination folder:'
  end
  object TargetEdit: TEdit
    Left = 16
    Top = 146
    Width = 376
    Height = 21
    Hint = 'TARGETDIR'
    Tag = 2
    TabOrder = 0
    OnChange = Edit1Change
  end
  object BrowseButton: TButton
    Left = 400
    Top = 145
    Width = 84
    Height = 23
    Caption = 'B&rowse...'
    Tag = 4
    TabOrder = 1
    OnClick = Button1Click
  end
  object RequiredCaption: TLabel
    Left = 16
    Top = 250
    Width = 190
    Height = 14
    AutoSize = False
    Caption = 'Space required:'
  end
  object RequiredLabel: TStaticText
    Left = 210
    Top = 250
    Width = 274
    Height = 17
    AutoSize = False
    Tag = 4
    TabOrder = 2
  end
  object AvailableCaption: TLabel
    Left = 16
    Top = 272
    Width = 190
    Height = 14
    AutoSize = False
    Caption = 'Space available on the drive:'
  end
  object AvailableLabel: TStaticText
    Left = 210
    Top = 272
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
