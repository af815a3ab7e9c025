object WelcomePage: TPoolTemplate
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
  object PageBackground: TShape
    Left = 0
    Top = 0
    Width = 500
    Height = 312
    Brush.Color = clWindow
    Pen.Style = psClear
  end
  object SideShape: TShape
    Left = 0
    Top = 0
    Width = 164
    Height = 312
    Brush.Color = 8404992
    Pen.Style = psClear
  end
  object SideImage: TImage
    Left = 0
    Top = 0
    Width = 164
    Height = 312
    Stretch = True
  end
  object TitleLabel: TLabel
    Left = 180
    Top = 16
    Width = 304
    Height = 80
    AutoSize = False
    Caption = 'Welcome to the Setup Wizard for $TITLE$'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentFont = False
    Transparent = True
    WordWrap = True
  end
  object IntroLabel: TLabel
    Left = 180
    Top = 104
    Width = 304
    Height = 160
    AutoSize = False
    Caption = 
      'The wizard will install $TITLE$ on your computer.'#13#10#13#10'It is recom' +
      'mended that you close all other applications before continuing.'#13#10 +
      #13#10'Click Next to continue, or Cancel to exit Setup.'
    Transparent = True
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
    TabOrder = 0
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
    TabOrder = 1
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
    TabOrder = 2
    OnClick = Button1Click
  end
end
