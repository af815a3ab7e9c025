#include "ui/forms/control_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "form_test_support.h"

namespace qm::forms {
namespace {

TEST(ControlRulesTest, SplitsRuleLines) {
  const struct {
    const char* line;
    const char* source_control;
    const char* source_property;
    RuleOperator op;
    const char* comparison;
    const char* target_control;
    const char* target_property;
    const char* target_value;
  } cases[] = {
      {"IF (CheckBox1.Checked = True)  THEN  Button2.Enabled := True;", "CheckBox1", "Checked",
       RuleOperator::Equal, "True", "Button2", "Enabled", "True"},
      {"IF (Edit1.Text <> )  THEN  Label1.Caption := Enter a name;", "Edit1", "Text",
       RuleOperator::NotEqual, "", "Label1", "Caption", "Enter a name"},
      {"IF (Edit1.Text = Edit2.Text)  THEN  Label1.Visible := False;", "Edit1", "Text",
       RuleOperator::Equal, "Edit2.Text", "Label1", "Visible", "False"},
      {"IF (ComboBox1.ItemIndex = 2)  THEN  Edit1.Text := ComboBox1.Text;", "ComboBox1",
       "ItemIndex", RuleOperator::Equal, "2", "Edit1", "Text", "ComboBox1.Text"},
      // The first four characters are skipped, whatever they are.
      {"xxxxRadioButton1.Checked = False)  THEN  Button2.Enabled := False;", "RadioButton1",
       "Checked", RuleOperator::Equal, "False", "Button2", "Enabled", "False"},
      // Dotted property paths stay whole.
      {"IF (Label1.Font.Color = clRed)  THEN  Label2.Font.Style := [fsBold];", "Label1",
       "Font.Color", RuleOperator::Equal, "clRed", "Label2", "Font.Style", "[fsBold]"},
      // Separators inside values: the first operator of the condition counts, and
      // the value runs to the last ";".
      {"IF (Edit1.Text = a <> b)  THEN  Label1.Caption := x; y;", "Edit1", "Text",
       RuleOperator::Equal, "a <> b", "Label1", "Caption", "x; y"},
      {"IF (Edit1.Text <> a = b)  THEN  Label1.Caption := x <> y;", "Edit1", "Text",
       RuleOperator::NotEqual, "a = b", "Label1", "Caption", "x <> y"},
      {"IF (Edit1.Text = )  THEN  Label1.Caption := ;  ", "Edit1", "Text", RuleOperator::Equal, "",
       "Label1", "Caption", ""},
      {"IF (Memo1.Text = 1.5)  THEN  Label1.Caption := v2.0;", "Memo1", "Text", RuleOperator::Equal,
       "1.5", "Label1", "Caption", "v2.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ControlRule rule = parse_control_rule(c.line);
    ASSERT_TRUE(rule.parsed);
    EXPECT_EQ(rule.line, c.line);
    EXPECT_EQ(rule.source_control, c.source_control);
    EXPECT_EQ(rule.source_property, c.source_property);
    EXPECT_EQ(rule.op, c.op);
    EXPECT_EQ(rule.comparison, c.comparison);
    EXPECT_EQ(rule.target_control, c.target_control);
    EXPECT_EQ(rule.target_property, c.target_property);
    EXPECT_EQ(rule.target_value, c.target_value);
  }
}

TEST(ControlRulesTest, KeepsLinesThatDoNotFitAsUnparsable) {
  const char* cases[] = {
      "",
      "IF (",
      "IF (CheckBox1.Checked = True) THEN Button2.Enabled := True;",     // single blanks
      "IF (CheckBox1Checked = True)  THEN  Button2.Enabled := True;",    // no "."
      "IF (.Checked = True)  THEN  Button2.Enabled := True;",            // no control
      "IF (CheckBox1. = True)  THEN  Button2.Enabled := True;",          // no property
      "IF (CheckBox1.Checked == True)  THEN  Button2.Enabled := True;",  // no operator
      "IF (CheckBox1.Checked = True)  THEN  Button2Enabled := True;",    // no target "."
      "IF (CheckBox1.Checked = True)  THEN  Button2.Enabled = True;",    // no ":="
      "IF (CheckBox1.Checked = True)  THEN  Button2. := True;",          // no target property
      "IF (CheckBox1.Checked = True)  THEN  Button2.Enabled := True",    // no ";"
      "IF (CheckBox1.Checked = True)  THEN  Button2.Enabled := True; x",
      "; comment",
  };
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    const ControlRule rule = parse_control_rule(line);
    EXPECT_FALSE(rule.parsed);
    EXPECT_EQ(rule.line, line);
  }
}

TEST(ControlRulesTest, SplitsFilesIntoNumberedLines) {
  const struct {
    const char* label;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", {}},
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"lf without final break", "a\nb", {"a", "b"}},
      {"lone cr", "a\rb\r", {"a", "b"}},
      {"blank lines kept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"only a break", "\r\n", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<ControlRule> rules = parse_control_rules(c.text);
    ASSERT_EQ(rules.size(), c.lines.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
      EXPECT_EQ(rules[i].line, c.lines[i]);
      EXPECT_EQ(rules[i].line_number, i + 1);
    }
  }
  const std::vector<ControlRule> mixed = parse_control_rules(
      "IF (A.B = 1)  THEN  C.D := 2;\r\nbroken\r\nIF (E.F <> 3)  THEN  G.H := 4;\r\n");
  ASSERT_EQ(mixed.size(), 3u);
  EXPECT_TRUE(mixed[0].parsed);
  EXPECT_FALSE(mixed[1].parsed);
  EXPECT_TRUE(mixed[2].parsed);
  EXPECT_EQ(mixed[2].target_value, "4");
}

TEST(ControlRulesTest, MissingFileIsAnError) {
  try {
    load_control_rules(test::data_path("missing.dfm.zyrf"));
    FAIL() << "a missing rules file was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("missing.dfm.zyrf"), std::string::npos) << e.what();
  }
}

TEST(ControlRulesTest, ValuesWithAFullStopNameAProperty) {
  const struct {
    const char* value;
    bool is_reference;
    const char* control;
    const char* property;
  } cases[] = {
      {"Edit2.Text", true, "Edit2", "Text"},
      {"Label1.Font.Color", true, "Label1", "Font.Color"},
      {"1.5", true, "1", "5"},
      {"True", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto ref = as_property_reference(c.value);
    ASSERT_EQ(ref.has_value(), c.is_reference);
    if (ref) {
      EXPECT_EQ(ref->control, c.control);
      EXPECT_EQ(ref->property, c.property);
    }
  }
}

}  // namespace
}  // namespace qm::forms
