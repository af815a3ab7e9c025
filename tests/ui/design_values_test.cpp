#include "ui/model/design_values.h"

#include <gtest/gtest.h>

#include "ui/forms/form_reader.h"
#include "ui/model/colors.h"

namespace qm::ui {
namespace {

TEST(DesignValues, PropertiesBecomeEditorTexts) {
  forms::Object form = forms::read_form_text(R"(object F: TF
  object M: TMemo
    Tag = 2
    ReadOnly = True
    Font.Style = [fsBold, fsItalic]
    Color = clBtnFace
    Hint = 'LICENSE'
    Lines.Strings = (
      'one'
      ''
      'three')
    OnChange = Memo1Change
  end
  object L: TListBox
    Items.Strings = (
      'a'
      'b')
    Picture.Data = {0102}
  end
end
)");
  Control memo("TMemo", "M");
  StoreDesignProperties(memo, form.children[0]);
  EXPECT_EQ(memo.Text("Tag"), "2");
  EXPECT_EQ(memo.Text("ReadOnly"), "True");
  EXPECT_EQ(memo.Text("Font.Style"), "[fsBold,fsItalic]");
  EXPECT_EQ(memo.Text("Color"), "clBtnFace");
  EXPECT_EQ(memo.Hint(), "LICENSE");
  EXPECT_EQ(memo.Text("Text"), "one\r\n\r\nthree");
  EXPECT_EQ(memo.Handler("OnChange"), "Memo1Change");
  Control list("TListBox", "L");
  StoreDesignProperties(list, form.children[1]);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(list.HasStored("Picture.Data")) << "binary data is no property text";
}

TEST(Colors, NamesNumbersAndTexts) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> value;
    const char* back;
  } cases[] = {
      {"clBtnFace", 0xFF00000Fu, "clBtnFace"}, {"clwhite", 0xFFFFFFu, "clWhite"},
      {"clLtGray", 0xC0C0C0u, "clSilver"},     {"$00C0DCC0", 0xC0DCC0u, "clMoneyGreen"},
      {"$00123456", 0x123456u, "$00123456"},   {"8404992", 0x804000u, "$00804000"},
      {"-16777201", 0xFF00000Fu, "clBtnFace"}, {"clNoSuchColour", std::nullopt, ""},
      {"$12345678A", std::nullopt, ""},        {"$00GG0000", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseColor(c.text), c.value) << c.text;
    if (c.value) {
      EXPECT_EQ(ColorText(*c.value), c.back) << c.text;
    }
  }
}

}  // namespace
}  // namespace qm::ui
