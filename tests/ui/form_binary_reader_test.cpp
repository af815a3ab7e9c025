#include <gtest/gtest.h>

#include <string>

#include "form_test_support.h"
#include "ui/forms/form_reader.h"

namespace qm::forms {
namespace {

using test::Bytes;

// A design whose root "Form1: TForm1" has the single property P with the
// given encoded value.
std::string design_with_value(const std::string& value_bytes) {
  return Bytes().raw("TPF0").str("TForm1").str("Form1").str("P").raw(value_bytes).end().end();
}

// The same, cut off right after the value: for values that end too early.
std::string design_cut_after(const std::string& value_bytes) {
  return Bytes().raw("TPF0").str("TForm1").str("Form1").str("P").raw(value_bytes);
}

TEST(FormBinaryReaderTest, ReadsEveryValueTag) {
  test::ScopedWideToAnsi latin1(&latin1_from_wide);
  const struct {
    const char* label;
    std::string bytes;
    Value expected;
  } cases[] = {
      {"null", Bytes().u8(0x00), Value::null()},
      {"empty list", Bytes().u8(0x01).end(), Value::of_list({})},
      {"list", Bytes().u8(0x01).u8(0x02).u8(5).u8(0x06).str("ab").u8(0x01).u8(0x09).end().end(),
       Value::of_list(
           {Value::of_int(5), Value::of_string("ab"), Value::of_list({Value::of_bool(true)})})},
      {"int8", Bytes().u8(0x02).u8(0x80), Value::of_int(-128)},
      {"int16", Bytes().u8(0x03).le16(0x8000), Value::of_int(-32768)},
      {"int16 positive", Bytes().u8(0x03).le16(1000), Value::of_int(1000)},
      {"int32", Bytes().u8(0x04).le32(0xFFFFFFFE), Value::of_int(-2)},
      {"int32 positive", Bytes().u8(0x04).le32(100000), Value::of_int(100000)},
      {"int64", Bytes().u8(0x13).le64(0x8000000000000000ULL), Value::of_int(INT64_MIN)},
      {"extended 1.5", Bytes().u8(0x05).le64(0xC000000000000000ULL).le16(0x3FFF),
       Value::of_float(1.5)},
      {"extended -2", Bytes().u8(0x05).le64(0x8000000000000000ULL).le16(0xC000),
       Value::of_float(-2.0)},
      {"extended 0", Bytes().u8(0x05).le64(0).le16(0), Value::of_float(0.0)},
      {"single", Bytes().u8(0x0F).le32(0x3FC00000), Value::of_float(1.5, FloatKind::Single)},
      {"double", Bytes().u8(0x15).le64(0x3FF8000000000000ULL),
       Value::of_float(1.5, FloatKind::Double)},
      {"currency", Bytes().u8(0x10).le64(125000), Value::of_float(12.5, FloatKind::Currency)},
      {"currency kept exact", Bytes().u8(0x10).le64(0x7FFFFFFFFFFFFFFFULL),
       Value::of_currency(INT64_MAX)},
      {"date", Bytes().u8(0x11).le64(0x4002000000000000ULL),
       Value::of_float(2.25, FloatKind::Date)},
      {"string", Bytes().u8(0x06).str("Next >"), Value::of_string("Next >")},
      {"empty string", Bytes().u8(0x06).u8(0), Value::of_string("")},
      {"ansi string", Bytes().u8(0x06).str("caf\xE9"), Value::of_string("caf\xE9")},
      {"long string", Bytes().u8(0x0C).le32(3).raw("abc"), Value::of_string("abc")},
      {"wide string", Bytes().u8(0x12).le32(3).le16('A').le16(0xE9).le16(0x20AC),
       Value::of_string("A\xE9?")},
      {"wide surrogate pair", Bytes().u8(0x12).le32(2).le16(0xD83D).le16(0xDE00),
       Value::of_string("?")},
      {"utf8 string", Bytes().u8(0x14).le32(5).raw("\xC3\xA9t\xC3\xA9"),
       Value::of_string("\xE9t\xE9")},
      {"utf8 malformed", Bytes().u8(0x14).le32(2).raw("\xC3("), Value::of_string("?(")},
      {"ident", Bytes().u8(0x07).str("clWindow"), Value::of_ident("clWindow")},
      {"false", Bytes().u8(0x08), Value::of_bool(false)},
      {"true", Bytes().u8(0x09), Value::of_bool(true)},
      {"nil", Bytes().u8(0x0D), Value::nil()},
      {"binary", Bytes().u8(0x0A).le32(3).u8(0).u8(0xFF).u8(7), Value::of_binary({0, 0xFF, 7})},
      {"empty binary", Bytes().u8(0x0A).le32(0), Value::of_binary({})},
      {"set", Bytes().u8(0x0B).str("fsBold").str("fsUnderline").end(),
       Value::of_set({"fsBold", "fsUnderline"})},
      {"empty set", Bytes().u8(0x0B).end(), Value::of_set({})},
      {"collection",
       Bytes()
           .u8(0x0E)
           .u8(0x01)
           .str("Width")
           .u8(0x02)
           .u8(50)
           .end()
           .u8(0x02)
           .u8(4)
           .u8(0x01)
           .end()
           .end(),
       Value::of_collection(
           {CollectionItem{std::nullopt, {{"Width", Value::of_int(50)}}}, CollectionItem{4, {}}})},
      {"collection order int16", Bytes().u8(0x0E).u8(0x03).le16(300).u8(0x01).end().end(),
       Value::of_collection({CollectionItem{300, {}}})},
      {"empty collection", Bytes().u8(0x0E).end(), Value::of_collection({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Object root = read_form_binary(design_with_value(c.bytes));
    ASSERT_EQ(root.properties.size(), 1u);
    EXPECT_EQ(root.properties[0].name, "P");
    EXPECT_EQ(root.properties[0].value, c.expected);
  }
}

TEST(FormBinaryReaderTest, ReadsObjectPrefixes) {
  const std::string data = Bytes()
                               .raw("TPF0")
                               .u8(0xF1)
                               .str("TWizardPage")
                               .str("Page")  // inherited
                               .end()
                               .str("TLabel")
                               .str("Label1")
                               .end()
                               .end()
                               .u8(0xF3)
                               .u8(0x02)
                               .u8(2)
                               .str("TPanel")
                               .str("Panel1")
                               .end()
                               .end()
                               .u8(0xF4)
                               .str("TVistaGlass")
                               .str("Glass")
                               .end()
                               .end()
                               .u8(0xF6)
                               .u8(0x03)
                               .le16(300)
                               .str("TEdit")
                               .str("")
                               .end()
                               .end()
                               .end();
  const Object root = read_form_binary(data);
  EXPECT_TRUE(root.inherited);
  EXPECT_EQ(root.class_name, "TWizardPage");
  ASSERT_EQ(root.children.size(), 4u);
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
      {"", "TEdit", false, true, 300},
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

TEST(FormBinaryReaderTest, ReportsErrorsWithTheirOffset) {
  const struct {
    const char* label;
    std::string bytes;
    std::size_t offset;
    const char* reason;
  } cases[] = {
      {"no signature", Bytes().raw("object Form1: TForm1"), 0, "expected the signature 'TPF0'"},
      {"signature only", Bytes().raw("TPF0"), 4, "expected a class name but the data ends"},
      {"short class name", Bytes().raw("TPF0").u8(10).raw("TFo"), 5, "expected a class name"},
      {"empty class name", Bytes().raw("TPF0").u8(0).str("F"), 4, "empty class name"},
      {"no end of properties", Bytes().raw("TPF0").str("TF").str("F"), 9,
       "expected a property or the end of the properties"},
      {"no end of objects", Bytes().raw("TPF0").str("TF").str("F").end(), 10,
       "expected an object or the end of the objects"},
      {"unknown tag", design_with_value(Bytes().u8(0x16)), 19, "unknown value tag 0x16"},
      {"tag 0xFF", design_with_value(Bytes().u8(0xFF)), 19, "unknown value tag 0xFF"},
      {"truncated int32", design_cut_after(Bytes().u8(0x04).u8(1).u8(2)), 20, "expected an int32"},
      {"truncated extended", design_cut_after(Bytes().u8(0x05).le64(0)), 20,
       "expected an extended number"},
      {"long string beyond data", design_cut_after(Bytes().u8(0x0C).le32(1000).raw("abc")), 24,
       "expected a long string but the data ends after"},
      {"negative length", design_with_value(Bytes().u8(0x0A).le32(0xFFFFFFFF)), 20,
       "negative length for binary data"},
      {"huge binary", design_cut_after(Bytes().u8(0x0A).le32(0x7FFFFFFF).raw("xy")), 24,
       "expected binary data"},
      {"huge wide string", design_cut_after(Bytes().u8(0x12).le32(0x7FFFFFFF).raw("xy")), 24,
       "longer than the data left"},
      {"unterminated set", design_cut_after(Bytes().u8(0x0B).str("a")), 22,
       "expected a set member"},
      {"unterminated list", design_cut_after(Bytes().u8(0x01).u8(0x09)), 21,
       "expected a list value or the end of the list"},
      {"collection item without list start", design_with_value(Bytes().u8(0x0E).u8(0x09)), 20,
       "expected the start of a collection item"},
      {"collection order not followed by item",
       design_with_value(Bytes().u8(0x0E).u8(0x02).u8(1).u8(0x07)), 22,
       "expected the start of a collection item"},
      {"unknown flags", Bytes().raw("TPF0").u8(0xF8).str("TF").str("F").end().end(), 4,
       "unknown object flags 0x08"},
      {"child position not an integer", Bytes().raw("TPF0").u8(0xF2).u8(0x06).str("x"), 5,
       "expected an integer for the child position"},
      {"data after the design", Bytes().raw("TPF0").str("TF").str("F").end().end().u8(0).u8(7), 12,
       "unexpected data after the end of the design"},
      {"unregistered class",
       Bytes()
           .raw("TPF0")
           .str("TF")
           .str("F")
           .end()
           .str("TLabel")
           .str("L")
           .end()
           .end()
           .str("TWebBrowser")
           .str("W")
           .end()
           .end()
           .end(),
       21, "class 'TWebBrowser' is not one of the control classes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      read_form_binary(c.bytes);
      ADD_FAILURE() << "read without error";
    } catch (const FormError& e) {
      EXPECT_EQ(e.where(), FormError::Where::Offset);
      EXPECT_EQ(e.position(), c.offset) << e.what();
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("offset " + std::to_string(c.offset)), std::string::npos)
          << e.what();
    }
  }
}

TEST(FormBinaryReaderTest, AcceptsZeroPaddingAfterTheDesign) {
  const std::string data = Bytes().raw("TPF0").str("TF").str("F").end().end().u8(0).u8(0).u8(0);
  EXPECT_EQ(read_form_binary(data).class_name, "TF");
}

TEST(FormBinaryReaderTest, BoundsNestingDepth) {
  auto nested_objects = [](int depth) {
    Bytes b;
    b.raw("TPF0").str("TF").str("F").end();
    for (int i = 0; i < depth; ++i) b.str("TPanel").str("P").end();
    for (int i = 0; i < depth; ++i) b.end();
    return b.end().data();
  };
  auto nested_lists = [](int depth) {
    return design_with_value(std::string(depth, '\x01') + std::string(depth, '\0'));
  };
  auto nested_collections = [](int depth) {
    Bytes b;
    for (int i = 0; i < depth; ++i) b.u8(0x0E).u8(0x01).str("P");
    b.u8(0x09);
    for (int i = 0; i < depth; ++i) b.end().end();
    return design_with_value(b);
  };
  EXPECT_NO_THROW(read_form_binary(nested_objects(30)));
  EXPECT_NO_THROW(read_form_binary(nested_lists(30)));
  EXPECT_NO_THROW(read_form_binary(nested_collections(15)));
  for (const std::string& deep :
       {nested_objects(100000), nested_lists(100000), nested_collections(50000)}) {
    try {
      read_form_binary(deep);
      ADD_FAILURE() << "deep nesting was read";
    } catch (const FormError& e) {
      EXPECT_NE(e.reason().find("nesting deeper than 64 levels"), std::string::npos) << e.what();
    }
  }
}

TEST(FormBinaryReaderTest, BoundsTheNumberOfElements) {
  ReadLimits small;
  small.max_elements = 100;
  // Two bytes per value: without a bound a small file could fill memory with
  // value nodes many times its own size.
  std::string many;
  for (int i = 0; i < 200; ++i) many += "\x02\x01";
  try {
    read_form_binary(design_with_value("\x01" + many + std::string(1, '\0')), small);
    FAIL() << "the element bound was not applied";
  } catch (const FormError& e) {
    EXPECT_NE(e.reason().find("more than 100 elements"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace qm::forms
