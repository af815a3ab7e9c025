/*
 * These tests check ApplyControlRules, which runs parsed lines of the form "IF (Control.Property
 * op value) THEN Control.Property := value;" in order over the page's controls. Control and
 * property names ignore case, but compared values do not. A missing control or property reads as
 * empty. A value that names Control.Property is replaced by that property's text. A write to a
 * missing control, or to a property the control lacks, does nothing. Recursion through a control's
 * write is also checked.
 */
#include "ui/rules/rule_evaluation.h"

#include <gtest/gtest.h>

#include "page_test_support.h"

namespace qm::ui {
namespace {

using testing::AddControl;
using testing::MakePage;

// A control whose property reads fail, as a property getter that raises would.
class FailingControl : public Control {
 public:
  using Control::Control;
  // Reads of "Broken" report a failure; every other property delegates to Control::Get.
  PropertyRead Get(std::string_view property) override {
    if (EqualsNoCase(property, "Broken")) return PropertyRead::Failure();
    return Control::Get(property);
  }
};

// One rules text and the NextButton Enabled and Label1 Caption it must leave after a single pass.
struct RuleCase {
  const char* what;
  const char* rules;
  const char* expectedNextEnabled;
  const char* expectedCaption;
};

class RuleEvaluationTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleEvaluationTest, AppliesRulesInOrder) {
  const RuleCase& c = GetParam();
  auto page = MakePage();
  AddControl(*page, "TRzCheckBox", "AcceptBox", {{"Checked", "True"}});
  AddControl(*page, "TButton", "NextButton", {{"Enabled", "False"}, {"Caption", "&Next >"}});
  AddControl(*page, "TEdit", "Edit1", {{"Text", "C:\\Program Files\\Acme"}});
  AddControl(*page, "TLabel", "Label1", {{"Caption", "start"}});
  // Broken is stored in Odd's bag, so the property exists and only its read fails.
  page->Add(std::make_unique<FailingControl>("TLabel", "Odd"), page->Form()).Store("Broken", "?");
  page->SetRules(forms::parse_control_rules(c.rules));
  ApplyControlRules(*page);
  EXPECT_EQ(page->Find("NextButton")->Text("Enabled"), c.expectedNextEnabled) << c.what;
  EXPECT_EQ(page->Find("Label1")->Text("Caption"), c.expectedCaption) << c.what;
}

// Notable cases: "TRUE" does not equal "True"; an empty comparison matches a missing control or
// property; "Version 1.5" is read as a reference to a missing control and gives the empty text; a
// failed read keeps "Odd.Broken" as written; writing NextButton.Checked does not create it, so the
// rule that reads it after sees empty; lines that are not rules are skipped.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleEvaluationTest,
    ::testing::Values(
        RuleCase{"equal holds", "IF (AcceptBox.Checked = True)  THEN  NextButton.Enabled := True;", "True", "start"},
        RuleCase{"comparison is case-sensitive", "IF (AcceptBox.Checked = TRUE)  THEN  NextButton.Enabled := True;",
                 "False", "start"},
        RuleCase{"not equal", "IF (AcceptBox.Checked <> False)  THEN  NextButton.Enabled := True;", "True", "start"},
        RuleCase{"names ignore case", "IF (acceptbox.CHECKED = True)  THEN  nextbutton.enabled := True;", "True",
                 "start"},
        RuleCase{"later rule wins",
                 "IF (AcceptBox.Checked = True)  THEN  NextButton.Enabled := True;\r\n"
                 "IF (Edit1.Text <> )  THEN  NextButton.Enabled := False;",
                 "False", "start"},
        RuleCase{"value names another property", "IF (AcceptBox.Checked = True)  THEN  Label1.Caption := Edit1.Text;",
                 "False", "C:\\Program Files\\Acme"},
        RuleCase{"comparison names another property",
                 "IF (Label1.Caption = NextButton.Caption)  THEN  NextButton.Enabled := True;\r\n"
                 "IF (NextButton.Caption = NextButton.Caption)  THEN  Label1.Caption := same;",
                 "False", "same"},
        RuleCase{"a missing control reads as empty", "IF (Nowhere.Checked = )  THEN  Label1.Caption := empty;", "False",
                 "empty"},
        RuleCase{"a missing property reads as empty", "IF (AcceptBox.Colour = )  THEN  Label1.Caption := empty;",
                 "False", "empty"},
        RuleCase{"a reference to a missing control is the empty text",
                 "IF (AcceptBox.Checked = True)  THEN  Label1.Caption := Version 1.5;", "False", ""},
        RuleCase{"a reference whose read fails stays as written",
                 "IF (AcceptBox.Checked = True)  THEN  Label1.Caption := Odd.Broken;", "False", "Odd.Broken"},
        RuleCase{"a missing target writes nothing", "IF (AcceptBox.Checked = True)  THEN  Gone.Caption := x;", "False",
                 "start"},
        RuleCase{"a property the target lacks is not made up",
                 "IF (AcceptBox.Checked = True)  THEN  NextButton.Checked := True;\r\n"
                 "IF (NextButton.Checked = True)  THEN  Label1.Caption := made up;\r\n"
                 "IF (AcceptBox.Checked = True)  THEN  Label1.Text := made up;\r\n"
                 "IF (Label1.Text = made up)  THEN  NextButton.Enabled := True;",
                 "False", "start"},
        RuleCase{"lines of another shape are skipped",
                 "garbage\r\n\r\nIF (AcceptBox.Checked = True)  THEN  NextButton.Enabled := True;", "True", "start"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A control that re-applies the rules whenever it is written, as a change
// handler does; two rules that keep flipping it must not recurse for ever.
class EchoControl : public Control {
 public:
  EchoControl(Page& page) : Control("TEdit", "Echo"), page_(page) {}
  // Each write is counted and then reruns every rule of the page from inside the write, so rule
  // evaluation nests.
  bool Set(std::string_view property, std::string_view value) override {
    ++writes;
    Control::Set(property, value);
    ApplyControlRules(page_);
    return true;
  }
  int writes = 0;

 private:
  Page& page_;
};

// The two rules flip Text between a and b, and each write starts a nested pass. Evaluation must
// stop with fewer than 1000 writes.
TEST(RuleEvaluation, FlippingRulesEndWithoutExhaustingTheStack) {
  auto page = MakePage();
  auto echo = std::make_unique<EchoControl>(*page);
  EchoControl& control = *echo;
  page->Add(std::move(echo), page->Form());
  control.Store("Text", "a");
  page->SetRules(forms::parse_control_rules(
      "IF (Echo.Text = a)  THEN  Echo.Text := b;\nIF (Echo.Text = b)  THEN  Echo.Text := a;\n"));
  ApplyControlRules(*page);
  EXPECT_GT(control.writes, 0);
  EXPECT_LT(control.writes, 1000);
}

}  // namespace
}  // namespace qm::ui
