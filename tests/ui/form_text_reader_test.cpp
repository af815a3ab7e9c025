#include <gtest/gtest.h>

#include <string>

#include "form_test_support.h"
#include "ui/forms/control_classes.h"
#include "ui/forms/form_reader.h"

namespace qm::forms {
namespace {

// Reads "object Form1: TForm1 / P = <value text> / end" and returns P's value.
Value read_property_value(const std::string& value_text) {
  const Object root = read_form_text("object Form1: TForm1\r\n  P = " + value_text + "\r\nend\r\n");
  EXPECT_EQ(root.properties.size(), 1u);
  return root.properties.empty() ? Value{} : root.properties[0].value;
}

CollectionItem item(std::optional<std::int64_t> order, std::vector<Property> properties) {
  return CollectionItem{order, std::move(properties)};
}

TEST(FormTextReaderTest, ReadsEveryValueKind) {
  const struct {
    const char* text;
    Value expected;
  } cases[] = {
      {"42", Value::of_int(42)},
      {"-7", Value::of_int(-7)},
      {"0", Value::of_int(0)},
      {"$FF", Value::of_int(255)},
      {"$ff", Value::of_int(255)},
      {"-$10", Value::of_int(-16)},
      {"$FFFFFFFF", Value::of_int(4294967295LL)},
      {"$FFFFFFFFFFFFFFFF", Value::of_int(-1)},
      {"9223372036854775807", Value::of_int(INT64_MAX)},
      {"-9223372036854775808", Value::of_int(INT64_MIN)},
      {"1.5", Value::of_float(1.5)},
      {"-0.25", Value::of_float(-0.25)},
      {"1.5E3", Value::of_float(1500.0)},
      {"2e-2", Value::of_float(0.02)},
      {"0.1s", Value::of_float(static_cast<float>(0.1), FloatKind::Single)},
      {"12.34567c", Value::of_currency(123457)},
      {"12.34565c", Value::of_currency(123456)},  // halves round to even
      {"12.34575c", Value::of_currency(123458)},
      {"12.345650001c", Value::of_currency(123457)},
      {"-0.00005c", Value::of_currency(0)},
      {"7c", Value::of_currency(70000)},
      {"1.5E2c", Value::of_currency(1500000)},
      {"922337203685477.5807c", Value::of_currency(INT64_MAX)},
      {"-922337203685477.5808c", Value::of_currency(INT64_MIN)},
      {"45000.5d", Value::of_float(45000.5, FloatKind::Date)},
      {"3d", Value::of_float(3.0, FloatKind::Date)},
      {"'Hello'", Value::of_string("Hello")},
      {"''", Value::of_string("")},
      {"'It''s'", Value::of_string("It's")},
      {"'a'#13#10'b'", Value::of_string("a\r\nb")},
      {"#39'quoted'#39", Value::of_string("'quoted'")},
      {"#$41#$62", Value::of_string("Ab")},
      {"#233't'#233", Value::of_string("\xE9t\xE9")},
      {"#0", Value::of_string(std::string(1, '\0'))},
      {"'Gr\xF6\xDF" "e'", Value::of_string("Gr\xF6\xDF" "e")},  // ANSI bytes stay as they are
      {"'one ' +\r\n    'two ' +\r\n    'three'", Value::of_string("one two three")},
      {"'a' + #66", Value::of_string("aB")},
      {"clBtnFace", Value::of_ident("clBtnFace")},
      {"Button1Click", Value::of_ident("Button1Click")},
      {"Form2.ImageList1", Value::of_ident("Form2.ImageList1")},
      {"True", Value::of_bool(true)},
      {"FALSE", Value::of_bool(false)},
      {"true", Value::of_bool(true)},
      {"nil", Value::nil()},
      {"Null", Value::null()},
      {"[]", Value::of_set({})},
      {"[fsBold]", Value::of_set({"fsBold"})},
      {"[akLeft, akTop,\r\n akRight]", Value::of_set({"akLeft", "akTop", "akRight"})},
      {"[1, 3]", Value::of_set({"1", "3"})},
      {"()", Value::of_list({})},
      {"(\r\n    'first'\r\n    'second')",
       Value::of_list({Value::of_string("first"), Value::of_string("second")})},
      {"(1 2.5 'x' ident (True))",
       Value::of_list({Value::of_int(1), Value::of_float(2.5), Value::of_string("x"),
                       Value::of_ident("ident"), Value::of_list({Value::of_bool(true)})})},
      {"<>", Value::of_collection({})},
      {"<\r\n    item\r\n      Width = 50\r\n      Caption = 'Name'\r\n    end\r\n"
       "    item [3]\r\n    end>",
       Value::of_collection({item(std::nullopt, {{"Width", Value::of_int(50)},
                                                 {"Caption", Value::of_string("Name")}}),
                             item(3, {})})},
      {"<item Sub = <item end> end>",
       Value::of_collection(
           {item(std::nullopt, {{"Sub", Value::of_collection({item(std::nullopt, {})})}})})},
      {"{}", Value::of_binary({})},
      {"{\r\n    0A0b FF\r\n    00}", Value::of_binary({0x0A, 0x0B, 0xFF, 0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_property_value(c.text), c.expected);
  }
}

TEST(FormTextReaderTest, WideCharacterCodesGoThroughTheAnsiConversion) {
  // Codes above 255 make wide characters; runs of them are converted together
  // (a surrogate pair stays one character), codes up to 255 are ANSI bytes.
  test::ScopedWideToAnsi latin1(&latin1_from_wide);
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"#8364", "?"},
      {"'Price: '#8364'5'", "Price: ?5"},
      {"#55357#56832'!'", "?!"},  // U+1F600 as a pair
      {"#1055#1088#1080", "???"},
      {"#256#255", "?\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_property_value(c.text), Value::of_string(c.expected));
  }
}

TEST(FormTextReaderTest, WideTextUsesTheInstalledConversion) {
  test::ScopedWideToAnsi marker(
      [](std::u16string_view wide) { return "<" + std::to_string(wide.size()) + ">"; });
  EXPECT_EQ(read_property_value("'a'#1000#1001'b'#2000"), Value::of_string("a<2>b<1>"));
  EXPECT_EQ(read_property_value("'plain'#200"), Value::of_string("plain\xC8"));
}

TEST(FormTextReaderTest, Utf8FileWithByteOrderMarkDecodesQuotedText) {
  test::ScopedWideToAnsi latin1(&latin1_from_wide);
  const Object root = read_form_text(
      "\xEF\xBB\xBFobject Form1: TForm1\r\n  Caption = 'Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC'#233\r\nend\r\n");
  EXPECT_EQ(root.get_string("Caption"),
            "Gr\xFC\xDF"
            "e ?\xE9");
}

TEST(FormTextReaderTest, ReadsHeadersOfEveryKind) {
  const Object root = read_form_text(
      "inherited WizardPage: TWizardPage\n"
      "  object Label1: TLabel\n"
      "  end\n"
      "  inherited Panel1: TPanel [2]\n"
      "  end\n"
      "  inline Glass: TVistaGlass\n"
      "  end\n"
      "  object TBevel\n"
      "  end\n"
      "  OBJECT Edit1: TEDIT [0]\n"
      "  END\n"
      "end\n");
  EXPECT_TRUE(root.inherited);
  EXPECT_EQ(root.name, "WizardPage");
  EXPECT_EQ(root.class_name, "TWizardPage");
  ASSERT_EQ(root.children.size(), 5u);

  const struct {
    const char* name;
    const char* class_name;
    bool inherited;
    bool is_inline;
    std::optional<std::int64_t> position;
  } expected[] = {
      {"Label1", "TLabel", false, false, std::nullopt},
      {"Panel1", "TPanel", true, false, 2},
      {"Glass", "TVistaGlass", false, true, std::nullopt},
      {"", "TBevel", false, false, std::nullopt},
      {"Edit1", "TEDIT", false, false, 0},
  };
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    SCOPED_TRACE(expected[i].class_name);
    const Object& child = root.children[i];
    EXPECT_EQ(child.name, expected[i].name);
    EXPECT_EQ(child.class_name, expected[i].class_name);
    EXPECT_EQ(child.inherited, expected[i].inherited);
    EXPECT_EQ(child.is_inline, expected[i].is_inline);
    EXPECT_EQ(child.child_position, expected[i].position);
  }
}

TEST(FormTextReaderTest, KeywordsFollowedByEqualsOrDotAreProperties) {
  const Object root = read_form_text(
      "object Form1: TForm1\n"
      "  Inline = True\n"
      "  Object.Name = 'x'\n"
      "  End = 3\n"
      "  object Item1: TLabel\n"
      "    Item = 1\n"
      "  end\n"
      "end\n");
  EXPECT_TRUE(root.get_bool("Inline"));
  EXPECT_EQ(root.get_string("Object.Name"), "x");
  EXPECT_EQ(root.get_int("End"), 3);
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].get_int("Item"), 1);
}

TEST(FormTextReaderTest, ReportsErrorsWithTheirLine) {
  const struct {
    const char* text;
    std::size_t line;
    const char* reason;
  } cases[] = {
      {"", 1, "expected 'object', 'inherited' or 'inline' but found the end of the design"},
      {"form Form1: TForm1\nend\n", 1, "expected 'object', 'inherited' or 'inline'"},
      {"object Form1: TForm1\n  Caption 'x'\nend\n", 2, "expected '=' but found a string"},
      {"object Form1: TForm1\n  Left = 1\n\n  Caption = 'open\nend\n", 4, "unterminated string"},
      {"object Form1: TForm1\n  Left = 1\n", 3, "expected a property name, an object or 'end'"},
      {"object Form1: TForm1\nend\nobject Form2: TForm2\nend\n", 3,
       "expected the end of the design"},
      {"object Form1: TForm1\n  Width = \nend\n", 3, "expected a value but found 'end'"},
      {"object Form1: TForm1\n  Tag = 99999999999999999999\nend\n", 2, "out of range"},
      {"object Form1: TForm1\n  Tag = 12px\nend\n", 2, "unexpected 'p' after a number"},
      {"object Form1: TForm1\n  Tag = 922337203685477.5808c\nend\n", 2,
       "out of range for a currency"},
      {"object Form1: TForm1\n  Tag = 1e300c\nend\n", 2, "out of range for a currency"},
      {"object Form1: TForm1\n  Tag = 1e39s\nend\n", 2, "out of range for a single"},
      {"object Form1: TForm1\n  Tag = 1e999\nend\n", 2, "out of range"},
      {"object Form1: TForm1\n  Tag = 1.\nend\n", 2, "expected digits after '.'"},
      {"object Form1: TForm1\n  Tag = $\nend\n", 2, "expected hexadecimal digits"},
      {"object Form1: TForm1\n  Tag = $11112222333344445\nend\n", 2, "too large"},
      {"object Form1: TForm1\n  Caption = #70000\nend\n", 2, "character code above 65535"},
      {"object Form1: TForm1\n  Caption = #\nend\n", 2, "expected a character code"},
      {"object Form1: TForm1\n  Caption = 'a' +\n  Tag = 1\nend\n", 3,
       "expected a string after '+'"},
      {"object Form1: TForm1\n  Font.Style = [fsBold fsItalic]\nend\n", 2, "expected ',' or ']'"},
      {"object Form1: TForm1\n  Font.Style = [fsBold,]\nend\n", 2, "expected a set member"},
      {"object Form1: TForm1\n  Items = ('a'\n 'b'\n", 4, "expected ')'"},
      {"object Form1: TForm1\n  Items = (Null)\nend\n", 2, "a list cannot hold Null"},
      {"object Form1: TForm1\n  Cols = <\n  thing\n  end>\nend\n", 3, "expected 'item' or '>'"},
      {"object Form1: TForm1\n  Cols = <item\n    Width = 1\n  >\nend\n", 4,
       "expected a property name or 'end'"},
      {"object Form1: TForm1\n  Data = {\n 0A0\n }\nend\n", 4, "odd number"},
      {"object Form1: TForm1\n  Data = {\n 0A0G }\nend\n", 3, "unexpected 'G' in binary data"},
      {"object Form1: TForm1\n  Data = {\n 0A0B\nend\n", 4, "unexpected 'n' in binary data"},
      {"object Form1: TForm1\n  Data = {\n 0A0B\n", 2, "without closing '}'"},
      {"object Form1: TForm1\n  Left = @\nend\n", 2, "unexpected '@'"},
      {"object Form1: TForm1\n  Left\x01 = 1\nend\n", 2, "unexpected character 0x01"},
      {"object Form1: TForm1\n  object Label1: TLabel\n  end\n  Caption = 'x'\nend\n", 4,
       "expected 'object', 'inherited', 'inline' or 'end'"},
      {"object Form1: TForm1 [x]\nend\n", 1, "expected an index"},
      {"object Form1:\n  = 1\nend\n", 2, "expected a class name but found '='"},
      {"object Form1: TForm1\n  Items = (\n  object\n  )\nend\n", 3,
       "expected a value but found 'object'"},
      {"object Form1: TForm1\r\n  Font. = 1\r\nend\r\n", 2, "expected a name after '.'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      read_form_text(c.text);
      ADD_FAILURE() << "read without error";
    } catch (const FormError& e) {
      EXPECT_EQ(e.where(), FormError::Where::Line);
      EXPECT_EQ(e.position(), c.line) << e.what();
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)), std::string::npos)
          << e.what();
    }
  }
}

TEST(FormTextReaderTest, LineNumbersCountEveryKindOfLineBreak) {
  const struct {
    const char* text;
    std::size_t line;
  } cases[] = {
      {"object F: TF\n\n\n  X = @\nend", 4},
      {"object F: TF\r\n\r\n\r\n  X = @\r\nend", 4},
      {"object F: TF\r\r\r  X = @\rend", 4},
      {"object F: TF\n  S = 'a' +\n\n    'b'\n  X = @\nend", 5},
      {"object F: TF\n  D = {\n00\n00\n}\n  X = @\nend", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      read_form_text(c.text);
      ADD_FAILURE() << "read without error";
    } catch (const FormError& e) {
      EXPECT_EQ(e.position(), c.line) << e.what();
    }
  }
}

TEST(FormTextReaderTest, RefusesClassesTheHostDoesNotRegister) {
  const char* design =
      "object Page: TAnyFormClassIsFine\n"
      "  object Panel1: TPanel\n"
      "    object Label1: TLabel\n"
      "    end\n"
      "    object Grid1: TStringGrid\n"
      "    end\n"
      "  end\n"
      "end\n";
  try {
    read_form_text(design);
    FAIL() << "a design with an unregistered class was read";
  } catch (const FormError& e) {
    EXPECT_EQ(e.position(), 5u);
    EXPECT_NE(e.reason().find("'TStringGrid'"), std::string::npos) << e.what();
  }

  // Registered classes are matched without regard to case; the form's own
  // class is known as well; an inline frame of an unregistered class is
  // refused like any other control.
  EXPECT_NO_THROW(read_form_text("object F: TF\n  object L: tlabel\n  end\nend\n"));
  EXPECT_NO_THROW(read_form_text("object F: TMyPage\n  object Inner: TMYPAGE\n  end\nend\n"));
  EXPECT_THROW(read_form_text("object F: TF\n  inline Frame1: TFrame1\n  end\nend\n"), FormError);
}

TEST(FormTextReaderTest, AcceptsEveryRegisteredClass) {
  const auto classes = registered_control_classes();
  ASSERT_EQ(classes.size(), 44u);
  std::string design = "object Page: TPage\n";
  for (std::string_view class_name : classes) {
    design += "  object " + std::string(class_name.substr(1)) + "1: " + std::string(class_name) +
              "\n  end\n";
  }
  design += "end\n";
  const Object root = read_form_text(design);
  ASSERT_EQ(root.children.size(), 44u);
  for (std::size_t i = 0; i < classes.size(); ++i) {
    EXPECT_EQ(root.children[i].class_name, classes[i]);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(classes[i], classes[j]);
  }
  // Common platform classes that the host does not register.
  for (const char* other : {"TForm", "TCheckBox", "TRadioButton", "TTimer", "TListView"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(is_registered_control_class(other));
  }
}

TEST(FormTextReaderTest, BoundsNestingDepth) {
  // Deep nesting of objects, lists and collections must fail cleanly instead
  // of running the stack out; moderate nesting is fine.
  auto nested_panels = [](int depth) {
    std::string text = "object F: TF\n";
    for (int i = 0; i < depth; ++i) text += "object P: TPanel\n";
    for (int i = 0; i < depth; ++i) text += "end\n";
    return text + "end\n";
  };
  auto nested_lists = [](int depth) {
    return "object F: TF\n  P = " + std::string(depth, '(') + std::string(depth, ')') + "\nend\n";
  };
  auto nested_collections = [](int depth) {
    std::string value;
    for (int i = 0; i < depth; ++i) value += "<item P = ";
    value += "1";
    for (int i = 0; i < depth; ++i) value += " end>";
    return "object F: TF\n  P = " + value + "\nend\n";
  };
  EXPECT_NO_THROW(read_form_text(nested_panels(30)));
  EXPECT_NO_THROW(read_form_text(nested_lists(30)));
  EXPECT_NO_THROW(read_form_text(nested_collections(15)));

  for (const std::string& deep :
       {nested_panels(100000), nested_lists(100000), nested_collections(50000)}) {
    try {
      read_form_text(deep);
      ADD_FAILURE() << "deep nesting was read";
    } catch (const FormError& e) {
      EXPECT_NE(e.reason().find("nesting deeper than 64 levels"), std::string::npos) << e.what();
    }
  }

  ReadLimits shallow;
  shallow.max_depth = 3;
  EXPECT_NO_THROW(read_form_text(nested_panels(2), shallow));
  EXPECT_THROW(read_form_text(nested_panels(3), shallow), FormError);
}

TEST(FormTextReaderTest, BoundsTheNumberOfElements) {
  ReadLimits small;
  small.max_elements = 100;
  std::string list;
  for (int i = 0; i < 40; ++i) list += " 1";
  EXPECT_NO_THROW(read_form_text("object F: TF\n  P = (" + list + ")\nend\n", small));
  for (int i = 0; i < 100; ++i) list += " 1";
  try {
    read_form_text("object F: TF\n  P = (" + list + ")\nend\n", small);
    FAIL() << "the element bound was not applied";
  } catch (const FormError& e) {
    EXPECT_NE(e.reason().find("more than 100 elements"), std::string::npos) << e.what();
  }
}

TEST(FormTextReaderTest, RefusesNamesTheBinaryFormCannotHold) {
  const std::string long_name(256, 'A');
  EXPECT_THROW(read_form_text("object F: TF\n  " + long_name + " = 1\nend\n"), FormError);
  EXPECT_THROW(read_form_text("object F: TF\n  P = " + long_name + "\nend\n"), FormError);
  EXPECT_THROW(read_form_text("object F: " + long_name + "\nend\n"), FormError);
  EXPECT_NO_THROW(read_form_text("object F: TF\n  " + std::string(255, 'A') + " = 1\nend\n"));
}

}  // namespace
}  // namespace qm::forms
