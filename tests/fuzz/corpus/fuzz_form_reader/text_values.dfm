inherited Page: TPage
  Int = -5
  Big = 9223372036854775807
  Hex = $7F
  Ext = 3.25
  Exp = 1.5E-10
  Single = 0.5s
  Money = 99.99c
  When = 45123.75d
  Text = 'It''s'#13#10#233#8364 +
    ' more'
  Empty = ''
  Ident = clRed
  Ref = Form2.Images
  Yes = True
  No = False
  Nothing = nil
  Unset = Null
  Style = [fsBold, fsItalic]
  NoStyle = []
  Items = (
    'a'
    2
    ()
    {0102})
  Columns = <
    item
      Width = 10
    end
    item [7]
      Sub = <>
    end>
  Data = {
    ABABABAB}
  inline Panel1: TPanel [3]
    object TBevel
    end
  end
end
