object ComponentsPage: TComponentsPage
  Left = 280
  Top = 190
  BorderStyle = bsDialog
  Caption = 'Acme Widgets - Select Features'
  ClientHeight = 360
  ClientWidth = 495
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  PixelsPerInch = 96
  TextHeight = 13
  object PageControl1: TPageControl
    Left = 8
    Top = 8
    Width = 479
    Height = 297
    ActivePage = TabSheet1
    TabOrder = 0
    object TabSheet1: TTabSheet
      Caption = 'Features'
      object TreeView1: TTreeView
        Left = 8
        Top = 8
        Width = 225
        Height = 185
        HideSelection = False
        Indent = 19
        ReadOnly = True
        StateImages = Form2.ComponentStates
        Tag = 1
        TabOrder = 0
        OnChange = TreeView1Change
        OnKeyUp = TreeView1KeyUp
        OnMouseUp = TreeView1MouseUp
        Items.NodeData = {
          0302000000280000000000000000000000FFFFFFFFFFFFFFFF00000000000000
          0002000000054100630065006D006500280000000100000001000000FFFFFFFF
          FFFFFFFF0000000000000000000000000543006F00720065002C000000020000
          0002000000FFFFFFFFFFFFFFFF00000000000000000000000007480065006C00
          700020003F0020000000}
      end
      object GroupBox1: TGroupBox
        Left = 240
        Top = 8
        Width = 225
        Height = 185
        Caption = 'Description'
        TabOrder = 1
        object StaticText1: TStaticText
          Left = 8
          Top = 16
          Width = 209
          Height = 89
          AutoSize = False
          Caption = 'Position the mouse over a feature to see its description.'
          Tag = 2
          TabOrder = 0
        end
        object StaticText2: TStaticText
          Left = 8
          Top = 112
          Width = 209
          Height = 17
          AutoSize = False
          Caption = ''
          Tag = 3
          TabOrder = 1
        end
      end
      object StaticText3: TStaticText
        Left = 8
        Top = 200
        Width = 217
        Height = 17
        Caption = 'Space required:'
        Tag = 4
        TabOrder = 2
      end
      object StaticText4: TStaticText
        Left = 8
        Top = 220
        Width = 217
        Height = 17
        Caption = 'Space available:'
        Tag = 5
        TabOrder = 3
      end
      object StaticText5: TStaticText
        Left = 8
        Top = 240
        Width = 217
        Height = 17
        Caption = 'Space remaining:'
        Tag = 6
        TabOrder = 4
      end
    end
    object TabSheet2: TTabSheet
      Caption = 'Location'
      ImageIndex = 1
      object Edit1: TEdit
        Left = 8
        Top = 16
        Width = 361
        Height = 21
        Hint = 'TARGETDIR'
        Tag = 2
        TabOrder = 0
        Text = 'C:\Program Files\Acme\Widgets\'
        OnChange = Edit1Change
      end
      object BitBtn1: TBitBtn
        Left = 376
        Top = 14
        Width = 81
        Height = 25
        Caption = 'B&rowse...'
        Tag = 4
        TabOrder = 1
        OnClick = BitBtn1Click
      end
      object TrackBar1: TTrackBar
        Left = 8
        Top = 56
        Width = 200
        Height = 33
        Hint = 'CACHE_SIZE'
        Max = 100
        Frequency = 10
        Position = 25
        TabOrder = 2
        OnChange = TrackBar1Change
      end
    end
  end
  object ProgressBar1: TProgressBar
    Left = 8
    Top = 312
    Width = 200
    Height = 17
    Smooth = True
    Step = 1
    TabOrder = 1
  end
  object Button1: TButton
    Left = 232
    Top = 325
    Width = 75
    Height = 23
    Caption = '< &Back'
    Tag = 2
    TabOrder = 2
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 312
    Top = 325
    Width = 75
    Height = 23
    Caption = '&Next >'
    Tag = 1
    TabOrder = 3
    OnClick = Button1Click
  end
end
