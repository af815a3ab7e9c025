object LicencePage: TLicencePage
  Left = 300
  Top = 200
  BorderStyle = bsDialog
  Caption = 'Acme Widgets - Licence Agreement'
  ClientHeight = 360
  ClientWidth = 495
  Color = clWindow
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object Shape1: TShape
    Left = 0
    Top = 0
    Width = 495
    Height = 57
    Align = alTop
    Pen.Style = psClear
  end
  object StaticText1: TStaticText
    Left = 16
    Top = 8
    Width = 180
    Height = 17
    Caption = 'Licence Agreement'
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 4
  end
  object Memo1: TMemo
    Left = 16
    Top = 72
    Width = 463
    Height = 177
    Color = clBtnFace
    Lines.Strings = (
      'END USER LICENCE AGREEMENT'
      ''
      'Please read this agreement carefully. By choosing '#8220'I accept'#8221' you agree'
      'to its terms.'
      #9'1. You may install the software on one computer.'
      '2. '#169' 2024 Acme Widgets Ltd. All rights reserved.')
    ReadOnly = True
    ScrollBars = ssVertical
    TabOrder = 0
    OnChange = Memo1Change
  end
  object RzRadioButton1: TRzRadioButton
    Left = 16
    Top = 264
    Width = 240
    Height = 17
    Caption = 'I &accept the terms of the licence agreement'
    Hint = 'LICENSE_ACCEPTED'
    TabOrder = 1
    OnClick = RadioButton1Click
  end
  object RzRadioButton2: TRzRadioButton
    Left = 16
    Top = 288
    Width = 240
    Height = 17
    Caption = 'I &do not accept the terms of the licence agreement'
    Checked = True
    Hint = 'LICENSE_DECLINED'
    TabOrder = 2
    TabStop = True
    OnClick = RadioButton1Click
  end
  object Button2: TButton
    Left = 312
    Top = 325
    Width = 75
    Height = 23
    Caption = '&Next >'
    Enabled = False
    Tag = 1
    TabOrder = 3
    OnClick = Button1Click
  end
  object Button1: TButton
    Left = 232
    Top = 325
    Width = 75
    Height = 23
    Caption = '< &Back'
    Tag = 2
    TabOrder = 5
    OnClick = Button1Click
  end
end
