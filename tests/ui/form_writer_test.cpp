#include "ui/forms/form_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "form_test_support.h"
#include "ui/forms/form_reader.h"

namespace qm::forms {
namespace {

using test::Bytes;

Object page_with(Value value) {
  Object page;
  page.name = "Form1";
  page.class_name = "TForm1";
  page.properties.push_back({"P", std::move(value)});
  return page;
}

// The encoded bytes of P's value in a one-property design.
std::string encoded_value(const Value& value) {
  const std::string all = write_form_binary(page_with(value));
  const std::string head = Bytes().raw("TPF0").str("TForm1").str("Form1").str("P");
  EXPECT_EQ(all.substr(0, head.size()), head);
  EXPECT_EQ(all.substr(all.size() - 2), std::string(2, '\0'));
  return all.substr(head.size(), all.size() - head.size() - 2);
}

TEST(FormWriterTest, ChoosesTheSmallestEncoding) {
  const struct {
    const char* label;
    Value value;
    std::string bytes;
  } cases[] = {
      {"int8 max", Value::of_int(127), Bytes().u8(0x02).u8(127)},
      {"int8 min", Value::of_int(-128), Bytes().u8(0x02).u8(0x80)},
      {"int16 above int8", Value::of_int(128), Bytes().u8(0x03).le16(128)},
      {"int16 min", Value::of_int(-32768), Bytes().u8(0x03).le16(0x8000)},
      {"int32 above int16", Value::of_int(32768), Bytes().u8(0x04).le32(32768)},
      {"int32 min", Value::of_int(INT32_MIN), Bytes().u8(0x04).le32(0x80000000)},
      {"int64 above int32", Value::of_int(2147483648LL), Bytes().u8(0x13).le64(2147483648ULL)},
      {"string of 255", Value::of_string(std::string(255, 'x')),
       Bytes().u8(0x06).u8(255).raw(std::string(255, 'x'))},
      {"string of 256", Value::of_string(std::string(256, 'x')),
       Bytes().u8(0x0C).le32(256).raw(std::string(256, 'x'))},
      {"extended", Value::of_float(-0.75),
       Bytes().u8(0x05).le64(0xC000000000000000ULL).le16(0xBFFE)},
      {"extended negative zero", Value::of_float(-0.0), Bytes().u8(0x05).le64(0).le16(0x8000)},
      {"single", Value::of_float(0.5, FloatKind::Single), Bytes().u8(0x0F).le32(0x3F000000)},
      {"double", Value::of_float(0.5, FloatKind::Double),
       Bytes().u8(0x15).le64(0x3FE0000000000000ULL)},
      {"currency", Value::of_float(-1.2345, FloatKind::Currency),
       Bytes().u8(0x10).le64(static_cast<std::uint64_t>(-12345LL))},
      {"date", Value::of_float(1.0, FloatKind::Date), Bytes().u8(0x11).le64(0x3FF0000000000000ULL)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(encoded_value(c.value), c.bytes);
  }
}

TEST(FormWriterTest, ExtendedHoldsEveryDoubleExactly) {
  const double cases[] = {0.1,
                          -123456.789,
                          1e300,
                          std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::denorm_min(),
                          -std::numeric_limits<double>::denorm_min() * 12345,
                          std::numeric_limits<double>::max()};
  for (double d : cases) {
    SCOPED_TRACE(d);
    const Object back = read_form_binary(write_form_binary(page_with(Value::of_float(d))));
    EXPECT_EQ(back.properties[0].value, Value::of_float(d));
  }
}

Object every_kind_design() {
  Object page = page_with(Value::of_int(1));
  page.inherited = true;
  page.properties = {
      {"Int", Value::of_int(-5)},
      {"Big", Value::of_int(INT64_MAX)},
      {"Ext", Value::of_float(3.25)},
      {"Tiny", Value::of_float(1e-310)},
      {"Single", Value::of_float(0.1f, FloatKind::Single)},
      {"Money", Value::of_float(99.99, FloatKind::Currency)},
      {"Debt", Value::of_currency(INT64_MIN)},
      {"Cent", Value::of_currency(-1)},
      {"When", Value::of_float(45123.75, FloatKind::Date)},
      {"Text", Value::of_string("It's \"quoted\"\r\n\t\xE9\x7F")},
      {"Long", Value::of_string(std::string(300, 'L'))},
      {"Empty", Value::of_string("")},
      {"Ident", Value::of_ident("clRed")},
      {"Ref", Value::of_ident("Form2.Images")},
      {"Yes", Value::of_bool(true)},
      {"No", Value::of_bool(false)},
      {"Nothing", Value::nil()},
      {"Unset", Value::null()},
      {"Style", Value::of_set({"fsBold", "fsItalic"})},
      {"NoStyle", Value::of_set({})},
      {"Items", Value::of_list({Value::of_string("a"), Value::of_int(2), Value::of_list({}),
                                Value::of_binary({1, 2})})},
      {"Columns",
       Value::of_collection({CollectionItem{std::nullopt, {{"Width", Value::of_int(10)}}},
                             CollectionItem{7, {{"Sub", Value::of_collection({})}}}})},
      {"Data", Value::of_binary(std::vector<std::uint8_t>(100, 0xAB))},
  };
  Object child;
  child.name = "Panel1";
  child.class_name = "TPanel";
  child.child_position = 3;
  child.is_inline = true;
  Object unnamed;
  unnamed.class_name = "TBevel";
  child.children.push_back(unnamed);
  page.children.push_back(child);
  return page;
}

TEST(FormWriterTest, BothEncodingsReadBackToTheSameTree) {
  const Object design = every_kind_design();
  EXPECT_EQ(read_form_binary(write_form_binary(design)), design);
  EXPECT_EQ(read_form_text(write_form_text(design)), design);
}

TEST(FormWriterTest, TextFormReadsDoublesAsExtended) {
  const Object back =
      read_form_text(write_form_text(page_with(Value::of_float(0.5, FloatKind::Double))));
  EXPECT_EQ(back.properties[0].value, Value::of_float(0.5, FloatKind::Extended));
}

TEST(FormWriterTest, RefusesWhatTheEncodingCannotHold) {
  const struct {
    const char* label;
    Value value;
  } binary_cases[] = {
      {"long identifier", Value::of_ident(std::string(256, 'i'))},
      {"empty set member", Value::of_set({"a", ""})},
      {"null in a list", Value::of_list({Value::null()})},
  };
  for (const auto& c : binary_cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW(write_form_binary(page_with(c.value)), FormWriteError);
  }
  Object no_class;
  EXPECT_THROW(write_form_binary(no_class), FormWriteError);
  EXPECT_THROW(write_form_text(page_with(Value::of_float(std::nan("")))), FormWriteError);
  EXPECT_THROW(write_form_text(page_with(Value::of_float(INFINITY))), FormWriteError);
}

}  // namespace
}  // namespace qm::forms
