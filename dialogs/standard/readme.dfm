object ReadmePage: TPoolTemplate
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
    TabOrder = 4
    object HeaderTitle: TLabel
      Left = 16
      Top = 10
      Width = 412
      Height = 14
      AutoSize = False
      Caption = 'Information'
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
      Caption = 'Please read the following information before you continue.'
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
  object ReadmeMemo: TMemo
    Left = 16
    Top = 72
    Width = 468
    Height = 228
    Color = clWindow
    ReadOnly = True
    ScrollBars = ssVertical
    Tag = 1
    TabOrder = 0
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
    TabOrder = 1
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
    TabOrder = 2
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
    TabOrder = 3
    OnClick = Button1Click
  end
end
