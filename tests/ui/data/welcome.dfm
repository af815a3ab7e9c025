object WelcomePage: TWelcomePage
  Left = 312
  Top = 184
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsDialog
  Caption = 'Welcome to the Acme Widgets Setup Wizard'
  ClientHeight = 360
  ClientWidth = 495
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  GlassFrame.Enabled = True
  GlassFrame.Bottom = 48
  OldCreateOrder = False
  Position = poScreenCenter
  OnCreate = FormCreate
  OnShow = FormShow
  OnPaint = FormPaint
  PixelsPerInch = 96
  TextHeight = 13
  object Image1: TImage
    Left = 0
    Top = 0
    Width = 164
    Height = 312
    Align = alLeft
    Picture.Data = {
      07544269746D617046000000424D460000000000000036000000280000000200
      000002000000010018000000000010000000130B0000130B0000000000000000
      00000000FF00FF000000FF0000FFFFFF0000}
    Stretch = True
    OnClick = Image1Click
  end
  object Label1: TLabel
    Left = 176
    Top = 16
    Width = 305
    Height = 39
    AutoSize = False
    Caption = 'Welcome to the Acme Widgets '#39'Deluxe'#39' Setup Wizard'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'Verdana'
    Font.Style = [fsBold]
    ParentFont = False
    Transparent = True
    WordWrap = True
  end
  object Label2: TLabel
    Left = 176
    Top = 72
    Width = 305
    Height = 65
    AutoSize = False
    Caption = 
      'The wizard will install Acme Widgets on your computer.'#13#10#13#10'It i' +
      's recommended that you close all other applications before cont' +
      'inuing.'
    Transparent = True
    WordWrap = True
  end
  object GlowLabel1: TGlowLabel
    Left = 176
    Top = 280
    Width = 121
    Height = 13
    Cursor = crHandPoint
    Caption = 'Visit our web site'
    Hint = 'WEBSITE'
    Tag = 5
    OnClick = GlowLabel1Click
  end
  object Bevel1: TBevel
    Left = 0
    Top = 312
    Width = 495
    Height = 2
    Align = alBottom
    Shape = bsTopLine
  end
  object Panel1: TPanel
    Left = 0
    Top = 314
    Width = 495
    Height = 46
    Align = alBottom
    BevelOuter = bvNone
    ParentBackground = False
    TabOrder = 0
    object Button1: TButton
      Left = 232
      Top = 12
      Width = 75
      Height = 23
      Caption = '< &Back'
      Enabled = False
      Tag = 2
      TabOrder = 0
      OnClick = Button1Click
    end
    object Button2: TButton
      Left = 312
      Top = 12
      Width = 75
      Height = 23
      Caption = '&Next >'
      Default = True
      Tag = 1
      TabOrder = 1
      OnClick = Button1Click
    end
    object Button3: TButton
      Left = 400
      Top = 12
      Width = 75
      Height = 23
      Anchors = [akRight, akBottom]
      Cancel = True
      Caption = 'Cancel'
      Tag = 3
      TabOrder = 2
      OnClick = Button1Click
    end
  end
end
