// The standard wizard pages shipped in dialogs/standard: every page loads with
// the reader, binds through the Hint/Tag/Name convention the engine expects,
// keeps its controls inside the page, names only the host's handlers, and its
// rules refer to controls and properties that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/forms/control_classes.h"
#include "ui/forms/control_rules.h"
#include "ui/forms/form_reader.h"

namespace qm::forms {
namespace {

const char* const kPages[] = {"welcome",   "license", "readme", "destination", "setuptype",
                              "components", "ready",  "progress", "finish",   "maintenance"};

std::string page_path(const std::string& page) {
  return std::string(QM_STANDARD_DIALOGS) + "/" + page + ".dfm";
}

// The handler names a design may put into its event properties: the host
// resolves them by name when it loads the design, so any other name fails the
// load.
const std::set<std::string> kHostHandlers = {
    "MaskEdit1KeyUp",        "Memo1Change",         "RichEdit1Change",
    "FormCreate",            "Label1Click",         "GlowLabel1Click",
    "Edit1Change",           "RzBmpButton1Click",   "Button1Click",
    "CheckBox1Click",        "RadioButton1Click",   "ListBox1Click",
    "ComboBox1Click",        "ComboBox1Change",     "BitBtn1Click",
    "SpeedButton1Click",     "MaskEdit1Change",     "Image1Click",
    "Shape1MouseUp",         "TrackBar1Change",     "CheckListBox1Click",
    "CheckListBox1ClickCheck", "TreeView1Change",   "TreeView1MouseUp",
    "TreeView1KeyUp",        "FileListBox1Change",  "DirectoryListBox1Change",
    "DriveComboBox1Change",  "PTShellTree1Change",  "PTShellList1Change",
    "PTShellCombo1Change",   "PTShellList1FolderChanged", "FormDestroy",
    "Timer1Timer",           "MetaTimerTimer",      "FormShow",
    "htmlLite1HotSpotClick", "htmlLite1MetaRefresh", "FormCloseQuery",
    "FormPaint",             "AeroButton1Click",    "AeroPngButton1Click",
    "AeroBackButton1Click",  "FormCanResize",       "FormMouseDown",
};

// Properties that graphic controls (no window of their own) do not have; all
// others that show text or take input carry a tab order.
bool is_windowed(const Object& o) {
  static const std::set<std::string> graphic = {"TLabel", "TImage", "TShape", "TBevel", "TGlowLabel",
                                                "TSpeedButton"};
  return graphic.count(o.class_name) == 0;
}

class StandardDialogsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { root_ = load_form_file(page_path(GetParam())); }
  Object root_;
};

TEST_P(StandardDialogsTest, IsAWizardPageOfTheStandardSize) {
  EXPECT_EQ(root_.get_int("ClientWidth"), 500);
  EXPECT_EQ(root_.get_int("ClientHeight"), 360);
  EXPECT_EQ(root_.get_int("PixelsPerInch"), 96);
  EXPECT_EQ(root_.get_ident("BorderStyle"), "bsDialog");
  // The title comes from the setup; the engine adds its branding to it.
  EXPECT_EQ(root_.get_string("Caption"), "$TITLE$");
}

TEST_P(StandardDialogsTest, UsesOnlyRegisteredClassesAndUniqueNames) {
  std::set<std::string> names;
  root_.walk([&](const Object& o, int depth) {
    if (depth == 0) return;
    SCOPED_TRACE(o.name);
    EXPECT_TRUE(is_registered_control_class(o.class_name)) << o.class_name;
    EXPECT_FALSE(o.name.empty()) << "a control without Name cannot be driven or named in rules";
    std::string lower = o.name;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    EXPECT_TRUE(names.insert(lower).second) << "Name used twice: " << o.name;
  });
}

TEST_P(StandardDialogsTest, EventPropertiesNameHostHandlers) {
  root_.walk([&](const Object& o, int) {
    for (const Property& p : o.properties) {
      if (p.name.size() < 3 || p.name.compare(0, 2, "On") != 0 || !isupper(p.name[2])) continue;
      SCOPED_TRACE(o.name + "." + p.name);
      ASSERT_EQ(p.value.kind, ValueKind::Identifier);
      EXPECT_EQ(kHostHandlers.count(p.value.text), 1u) << p.value.text;
    }
  });
}

// A control that reaches outside its parent is cut off on screen; one outside
// the page is invisible.
void expect_inside(const Object& parent, std::int64_t width, std::int64_t height) {
  for (const Object& child : parent.children) {
    SCOPED_TRACE(child.name);
    const std::int64_t left = child.get_int("Left"), top = child.get_int("Top");
    const std::int64_t w = child.get_int("Width"), h = child.get_int("Height");
    EXPECT_GE(left, 0);
    EXPECT_GE(top, 0);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_LE(left + w, width);
    EXPECT_LE(top + h, height);
    expect_inside(child, w, h);
  }
}

TEST_P(StandardDialogsTest, ControlsLieInsideTheirParents) {
  expect_inside(root_, root_.get_int("ClientWidth"), root_.get_int("ClientHeight"));
}

// Siblings with the same tab order make keyboard navigation jump unpredictably.
void expect_distinct_tab_orders(const Object& parent) {
  std::set<std::int64_t> seen;
  for (const Object& child : parent.children) {
    if (is_windowed(child)) {
      SCOPED_TRACE(child.name);
      ASSERT_NE(child.find_property("TabOrder"), nullptr);
      EXPECT_TRUE(seen.insert(child.get_int("TabOrder")).second) << "TabOrder repeated";
    }
    expect_distinct_tab_orders(child);
  }
}

TEST_P(StandardDialogsTest, TabOrdersAreDistinct) { expect_distinct_tab_orders(root_); }

TEST_P(StandardDialogsTest, RulesNameExistingControlsAndProperties) {
  const std::vector<ControlRule> rules = load_control_rules(page_path(GetParam()) + ".zyrf");
  for (const ControlRule& rule : rules) {
    SCOPED_TRACE(rule.line);
    ASSERT_TRUE(rule.parsed);
    for (const auto& [control, property] :
         {std::pair{rule.source_control, rule.source_property}, std::pair{rule.target_control, rule.target_property}}) {
      const Object* o = root_.find_object(control);
      ASSERT_NE(o, nullptr) << control;
      // Properties the rules of the standard pages read and write.
      static const std::set<std::string> known = {"Checked", "Enabled", "Visible", "Text", "Caption"};
      EXPECT_EQ(known.count(property), 1u) << property;
    }
  }
}

// Many products are named "... Setup": a caption that puts the title before
// "Setup" reads "Quillmere First Setup Setup Wizard" for them.
TEST_P(StandardDialogsTest, NoTextPutsTheTitleBeforeTheWordSetup) {
  root_.walk([&](const Object& object, int) {
    for (const char* property : {"Caption", "Text"}) {
      std::string text = object.get_string(property);
      EXPECT_EQ(text.find("$TITLE$ Setup"), std::string::npos) << object.name << ": " << text;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Pages, StandardDialogsTest, ::testing::ValuesIn(kPages));

// What binds each page to the script: the controls with a role or a variable.
struct Binding {
  const char* page;
  const char* control;
  const char* class_name;
  std::int64_t tag;
  const char* hint;
};

const Binding kBindings[] = {
    {"license", "LicenseMemo", "TMemo", 2, ""},
    {"license", "AcceptBox", "TRzCheckBox", 0, "LICENSE"},
    {"readme", "ReadmeMemo", "TMemo", 1, ""},
    {"destination", "TargetEdit", "TEdit", 2, "TARGETDIR"},
    {"destination", "BrowseButton", "TButton", 4, ""},
    {"destination", "RequiredLabel", "TStaticText", 4, ""},
    {"destination", "AvailableLabel", "TStaticText", 5, ""},
    {"setuptype", "CompleteRadio", "TRzRadioButton", 0, "COMPLETE"},
    {"setuptype", "MinimumRadio", "TRzRadioButton", 0, "MINIMUM"},
    {"setuptype", "CustomRadio", "TRzRadioButton", 0, "PERSONALIZED"},
    {"components", "ComponentTree", "TTreeView", 1, ""},
    {"components", "DescriptionLabel", "TStaticText", 2, ""},
    {"components", "ComponentSizeLabel", "TStaticText", 3, ""},
    {"components", "RequiredLabel", "TStaticText", 4, ""},
    {"components", "AvailableLabel", "TStaticText", 5, ""},
    {"progress", "ProgressLabel", "TGlowLabel", 1, ""},
    {"progress", "ProgressBar", "TProgressBar", 1, ""},
    {"maintenance", "ModifyRadio", "TRzRadioButton", 0, "MODIFY"},
    {"maintenance", "RepairRadio", "TRzRadioButton", 0, "REPAIR"},
    {"maintenance", "RemoveRadio", "TRzRadioButton", 0, "REMOVE"},
};

TEST(StandardDialogBindings, ControlsCarryTheirRoleAndVariable) {
  for (const Binding& b : kBindings) {
    SCOPED_TRACE(std::string(b.page) + "." + b.control);
    const Object root = load_form_file(page_path(b.page));
    const Object* o = root.find_object(b.control);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->class_name, b.class_name);
    EXPECT_EQ(o->get_int("Tag"), b.tag);
    EXPECT_EQ(o->get_string("Hint"), b.hint);
  }
}

// Every control that edits a variable, and every control with a role, is
// listed above: a new one must be added there on purpose.
TEST(StandardDialogBindings, NoOtherControlBindsOrHasARole) {
  std::set<std::string> listed;
  for (const Binding& b : kBindings) listed.insert(std::string(b.page) + "." + b.control);
  for (const char* page : kPages) {
    const Object root = load_form_file(page_path(page));
    root.walk([&](const Object& o, int depth) {
      if (depth == 0 || o.class_name == "TButton") return;  // buttons: next test
      const bool binds = !o.get_string("Hint").empty() || o.get_int("Tag") != 0;
      EXPECT_EQ(binds, listed.count(std::string(page) + "." + o.name) == 1) << page << "." << o.name;
    });
  }
}

// The navigation buttons: their roles (next 1, back 2, cancel 3), their names
// (the test driver and the rules use them) and whether they start enabled.
TEST(StandardDialogBindings, NavigationButtons) {
  const struct {
    const char* page;
    const char* next;  // the button with the next role
    bool back, next_enabled, cancel;
    const char* next_caption;
  } cases[] = {
      {"welcome", "NextButton", false, true, true, "&Next >"},
      {"license", "NextButton", true, false, true, "&Next >"},  // a rule enables it
      {"readme", "NextButton", true, true, true, "&Next >"},
      {"destination", "NextButton", true, true, true, "&Next >"},
      {"setuptype", "NextButton", true, true, true, "&Next >"},
      {"components", "NextButton", true, true, true, "&Next >"},
      {"ready", "NextButton", true, true, true, "&Install"},
      {"progress", "NextButton", false, false, true, "&Next >"},
      {"finish", "FinishButton", false, true, false, "&Finish"},
      {"maintenance", "NextButton", false, true, true, "&Next >"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const Object root = load_form_file(page_path(c.page));
    std::map<std::int64_t, const Object*> by_role;
    root.walk([&](const Object& o, int) {
      if (o.class_name != "TButton" || o.get_int("Tag") == 4) return;  // 4: browse
      EXPECT_TRUE(by_role.emplace(o.get_int("Tag"), &o).second) << "two buttons with role " << o.get_int("Tag");
      EXPECT_EQ(o.get_ident("OnClick"), "Button1Click") << o.name;
    });
    ASSERT_EQ(by_role.size(), 3u);
    ASSERT_TRUE(by_role.count(1) && by_role.count(2) && by_role.count(3));
    EXPECT_EQ(by_role[1]->name, c.next);
    EXPECT_EQ(by_role[1]->get_string("Caption"), c.next_caption);
    EXPECT_TRUE(by_role[1]->get_bool("Default"));
    EXPECT_EQ(by_role[1]->get_bool("Enabled", true), c.next_enabled);
    EXPECT_EQ(by_role[2]->name, "BackButton");
    EXPECT_EQ(by_role[2]->get_bool("Enabled", true), c.back);
    EXPECT_EQ(by_role[3]->name, "CancelButton");
    EXPECT_TRUE(by_role[3]->get_bool("Cancel"));
    EXPECT_EQ(by_role[3]->get_bool("Enabled", true), c.cancel);
  }
}

// The rules that make a page react: Next follows the licence check box and the
// destination folder's text.
TEST(StandardDialogRules, NextFollowsTheInput) {
  const struct {
    const char* page;
    const char* source;
    const char* property;
    RuleOperator op;
    const char* comparison;
    const char* enabled;
  } cases[] = {
      {"license", "AcceptBox", "Checked", RuleOperator::Equal, "True", "True"},
      {"license", "AcceptBox", "Checked", RuleOperator::NotEqual, "True", "False"},
      {"destination", "TargetEdit", "Text", RuleOperator::Equal, "", "False"},
      {"destination", "TargetEdit", "Text", RuleOperator::NotEqual, "", "True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.source + " " + c.enabled);
    const std::vector<ControlRule> rules = load_control_rules(page_path(c.page) + ".zyrf");
    const auto it = std::find_if(rules.begin(), rules.end(), [&](const ControlRule& r) {
      return r.source_control == c.source && r.op == c.op && r.target_value == c.enabled;
    });
    ASSERT_NE(it, rules.end());
    EXPECT_EQ(it->source_property, c.property);
    EXPECT_EQ(it->comparison, c.comparison);
    EXPECT_EQ(it->target_control, "NextButton");
    EXPECT_EQ(it->target_property, "Enabled");
  }
}

TEST(StandardDialogFiles, EveryDesignHasItsRulesFileAndNothingElseLies) {
  std::set<std::string> expected;
  for (const char* page : kPages) {
    expected.insert(std::string(page) + ".dfm");
    expected.insert(std::string(page) + ".dfm.zyrf");
  }
  expected.insert("translations");  // the pages' texts in other languages
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(QM_STANDARD_DIALOGS)) {
    const std::string name = entry.path().filename().string();
    if (name[0] != '.' && name != "README.md") found.insert(name);
  }
  EXPECT_EQ(found, expected);
  std::set<std::string> languages;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QM_STANDARD_DIALOGS) + "/translations"))
    languages.insert(entry.path().filename().string());
  EXPECT_EQ(languages, (std::set<std::string>{"French.qmt", "German.qmt"}));
}

}  // namespace
}  // namespace qm::forms
