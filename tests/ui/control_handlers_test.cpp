/*
 * Fires control events through FireEvent and checks what the handlers write back. This covers the
 * Hint variables, rule-driven Enabled states, focus moves, page results chosen by button Tag,
 * browsed folders and information labels. Most tests first bind the page so that handlers are
 * attached, then change a control by hand and fire its event. GuardScope holds the binding guard,
 * and while it is held the fired handlers write nothing. RefreshLiveBound reads Tag 100 controls
 * again from their variables.
 */
#include "ui/handlers/control_handlers.h"

#include <gtest/gtest.h>

#include "ui/binding/binding.h"
#include "ui/handlers/page_refresh.h"
#include "page_test_support.h"

namespace qm::ui {
namespace {

using testing::AddControl;
using testing::Fixture;
using testing::MakePage;

// A page whose focus moves are recorded.
class FocusPage : public Page {
 public:
  // Records each focus move by control name instead of moving the focus.
  void FocusTabSuccessor(Control& control) override { focusedAfter.push_back(control.Name()); }
  // The record accumulates over a whole test and is never cleared between cases.
  std::vector<std::string> focusedAfter;
};

class HandlersTest : public ::testing::Test, public Fixture {
 protected:
  void Fire(Page& page, Control& control, std::string_view event) { FireEvent(ctx, page, control, event); }
};

// The rules refer to controls by Name. The click writes LICENSE in upper case, and then the rules
// run again and enable Next.
TEST_F(HandlersTest, TickingTheLicenceBoxWritesItsVariableAndEnablesNext) {
  auto page = MakePage();
  Control& box = AddControl(*page, "TRzCheckBox", "AcceptBox", {{"Hint", "LICENSE"}});
  Control& next = AddControl(*page, "TButton", "NextButton", {{"Tag", "1"}, {"Enabled", "False"}});
  page->SetRules(
      forms::parse_control_rules("IF (AcceptBox.Checked = True)  THEN  NextButton.Enabled := True;\r\n"
                                 "IF (AcceptBox.Checked = False)  THEN  NextButton.Enabled := False;\r\n"));
  vars.Put("LICENSE", "FALSE");
  BindPage(ctx, *page);
  // LICENSE is FALSE at bind time, so the rules keep Next disabled.
  EXPECT_EQ(next.Text("Enabled"), "False");
  box.Set("Checked", "True");
  Fire(*page, box, "OnClick");
  EXPECT_EQ(vars.Get("LICENSE"), "TRUE");
  EXPECT_EQ(next.Text("Enabled"), "True");
}

// A click writes the Checked state of every radio that has a Hint, so TYPICAL is cleared without
// an event of its own.
TEST_F(HandlersTest, RadioClickWritesEveryRadioOfThePage) {
  auto page = MakePage();
  Control& a = AddControl(*page, "TRzRadioButton", "A", {{"Hint", "TYPICAL"}});
  Control& b = AddControl(*page, "TRzRadioButton", "B", {{"Hint", "CUSTOM"}});
  AddControl(*page, "TRzRadioButton", "C");  // no Hint: writes nothing
  vars.Put("TYPICAL", "TRUE");
  vars.Put("CUSTOM", "FALSE");
  BindPage(ctx, *page);
  a.Set("Checked", "False");
  b.Set("Checked", "True");
  Fire(*page, b, "OnClick");
  EXPECT_EQ(vars.Get("TYPICAL"), "FALSE");
  EXPECT_EQ(vars.Get("CUSTOM"), "TRUE");
  // C has no Hint, so no variable with an empty name appears.
  EXPECT_FALSE(vars.Exists(""));
}

TEST_F(HandlersTest, FullEditMovesTheFocusOn) {
  FocusPage page;
  page.SetIdentifier("serial.dfm");
  page.SetForm(std::make_unique<Control>("TSerial", "Serial"));
  Control& part = AddControl(page, "TEdit", "Part1", {{"Hint", "SERIAL1"}, {"MaxLength", "5"}});
  BindPage(ctx, page);
  const struct {
    const char* text;
    size_t moves;
  } cases[] = {{"1234", 0}, {"12345", 1}, {"", 1}};
  for (const auto& c : cases) {
    part.Set("Text", c.text);
    Fire(page, part, "OnChange");
    EXPECT_EQ(vars.Get("SERIAL1"), c.text);
    EXPECT_EQ(page.focusedAfter.size(), c.moves) << c.text;
  }
}

// Memo line breaks become $NEWLINE$, a list writes the text of its selected item, and a check list
// writes its checked items joined by CRLF.
TEST_F(HandlersTest, TextsListsAndTrackBarsWriteTheirValues) {
  auto page = MakePage();
  Control& memo = AddControl(*page, "TMemo", "Memo", {{"Hint", "NOTES"}});
  Control& list = AddControl(*page, "TListBox", "List", {{"Hint", "PICKED"}, {"Items", "a\r\nb\r\nc"}});
  Control& combo = AddControl(*page, "TComboBox", "Combo", {{"Hint", "CHOICE"}, {"Items", "x\r\ny"}});
  Control& track = AddControl(*page, "TTrackBar", "Track", {{"Hint", "LEVEL"}});
  Control& checks =
      AddControl(*page, "TCheckListBox", "Checks", {{"Hint", "FEATURES"}, {"Items", "one\r\ntwo\r\nthree"}});
  BindPage(ctx, *page);
  memo.Set("Text", "line 1\r\nline 2");
  Fire(*page, memo, "OnChange");
  EXPECT_EQ(vars.Get("NOTES"), "line 1$NEWLINE$line 2");
  list.Set("ItemIndex", "1");
  Fire(*page, list, "OnClick");
  EXPECT_EQ(vars.Get("PICKED"), "b");
  combo.Set("Text", "y");
  Fire(*page, combo, "OnChange");
  EXPECT_EQ(vars.Get("CHOICE"), "y");
  track.Set("Position", "12");
  Fire(*page, track, "OnChange");
  EXPECT_EQ(vars.Get("LEVEL"), "12");
  checks.SetItemChecked(0, true);
  checks.SetItemChecked(2, true);
  Fire(*page, checks, "OnClickCheck");
  EXPECT_EQ(vars.Get("FEATURES"), "one\r\nthree");
}

// While the guard is held, the check box writes nothing and the Tag 1 button leaves wizardResult
// at kWaiting.
TEST_F(HandlersTest, HandlersDoNothingUnderTheBindingGuard) {
  auto page = MakePage();
  Control& box = AddControl(*page, "TRzCheckBox", "Box", {{"Hint", "FLAG"}, {"OnClick", "CheckBox1Click"}});
  Control& next = AddControl(*page, "TButton", "Next", {{"Tag", "1"}, {"OnClick", "Button1Click"}});
  GuardScope guard(ctx);
  box.Set("Checked", "True");
  Fire(*page, box, "OnClick");
  Fire(*page, next, "OnClick");
  EXPECT_FALSE(vars.Exists("FLAG"));
  EXPECT_EQ(page->wizardResult, result::kWaiting);
}

// One click per case. tag is the button's Tag, confirm is the confirmation answer, and
// installerProgress is the page flag; the remaining fields are the expected result,
// KUVO_IsCancelled and Enabled.
struct RoleCase {
  const char* tag;
  bool confirm;
  bool installerProgress;
  int result;
  const char* cancelled;
  const char* enabledAfter;
};

class ButtonRoleTest : public ::testing::TestWithParam<RoleCase>, public Fixture {};

TEST_P(ButtonRoleTest, ClickEndsThePageByRole) {
  const RoleCase& c = GetParam();
  auto page = MakePage();
  Control& button = AddControl(*page, "TButton", "CustomButton", {{"Tag", c.tag}});
  services.confirmAnswer = c.confirm;
  page->installerProgress = c.installerProgress;
  page->wizardResult = 99;
  vars.Put("KUVO_IsCancelled", "FALSE");
  BindPage(ctx, *page);
  FireEvent(ctx, *page, button, "OnClick");
  EXPECT_EQ(page->wizardResult, c.result);
  EXPECT_EQ(vars.Get("KUVO_IsCancelled"), c.cancelled);
  EXPECT_EQ(button.Text("Enabled"), c.enabledAfter);
  if (c.result == result::kCustom) {
    EXPECT_EQ(page->resultText, "CustomButton");
  }
}

// Tag 1 is Next, 2 is Back, 3 is Cancel, 5 is custom and 0 does nothing. A confirmed Cancel sets
// KUVO_IsCancelled and disables the button, but while installerProgress is set the page keeps
// waiting.
INSTANTIATE_TEST_SUITE_P(Roles, ButtonRoleTest,
                         ::testing::Values(RoleCase{"1", false, false, result::kNext, "FALSE", "True"},
                                           RoleCase{"2", false, false, result::kBack, "FALSE", "True"},
                                           RoleCase{"3", false, false, result::kWaiting, "FALSE", "True"},
                                           RoleCase{"3", true, false, result::kCancel, "TRUE", "False"},
                                           RoleCase{"3", true, true, result::kWaiting, "TRUE", "False"},
                                           RoleCase{"5", false, false, result::kCustom, "FALSE", "True"},
                                           RoleCase{"0", false, false, result::kWaiting, "FALSE", "True"}));

// A browseAnswer of nullopt leaves the Tag 2 edit as it was.
TEST_F(HandlersTest, BrowsingPutsTheFolderWithTheTailIntoTheTargetEdits) {
  vars.Put("TARGETDIR", "C:\\Program Files\\Vendor\\Product");
  ctx.targetPath = "C:\\Program Files\\Vendor\\Product";
  ctx.targetTail = "Vendor\\Product";
  auto page = MakePage();
  Control& edit = AddControl(*page, "TEdit", "Target", {{"Hint", "TARGETDIR"}, {"Tag", "2"}});
  Control& other = AddControl(*page, "TEdit", "Other", {{"Hint", "OTHER"}});
  Control& browse = AddControl(*page, "TButton", "Browse", {{"Tag", "4"}});
  Control& pick = AddControl(*page, "TButton", "DATAFOLDER", {{"Tag", "6"}});
  Control& live = AddControl(*page, "TEdit", "Live", {{"Hint", "DATAFOLDER"}, {"Tag", "100"}});
  BindPage(ctx, *page);
  services.browseAnswer = std::nullopt;
  FireEvent(ctx, *page, browse, "OnClick");
  EXPECT_EQ(edit.Text("Text"), "C:\\Program Files\\Vendor\\Product");
  // C:\Tools plus the tail Vendor\Product fills the Tag 2 edit and TARGETDIR, and the unrelated
  // edit stays empty.
  services.browseAnswer = "C:\\Tools";
  FireEvent(ctx, *page, browse, "OnClick");
  EXPECT_EQ(edit.Text("Text"), "C:\\Tools\\Vendor\\Product");
  EXPECT_EQ(vars.Get("TARGETDIR"), "C:\\Tools\\Vendor\\Product");
  EXPECT_EQ(other.Text("Text"), "");
  // The Tag 6 button writes the folder, with a trailing backslash, into the variable named by its
  // own Name. The Tag 100 edit follows at once, and the page does not end.
  services.browseAnswer = "D:\\Data";
  FireEvent(ctx, *page, pick, "OnClick");
  EXPECT_EQ(vars.Get("DATAFOLDER"), "D:\\Data\\");
  EXPECT_EQ(live.Text("Text"), "D:\\Data\\");
  EXPECT_EQ(page->wizardResult, result::kWaiting);
}

// Odd Tags get TStaticText and even Tags get TGlowLabel. Tag 1 stays as designed; Tags 2 to 6 show
// the selected component's description and size, the selected total, the free space and the free
// space minus the total. Program plus Help is 1,573,376 bytes, shown as 1,536 KB, and 1,048,576
// minus 1,573,376 gives -524,800.
TEST_F(HandlersTest, InformationLabels) {
  auto page = MakePage();
  components.entries = {{"Program", true}, {"Program\\Help", true}, {"Extras", false}};
  components.sizes = {{"Program", 1572864}, {"Program\\Help", 512}, {"Extras", 5368709120}};
  components.descriptions = {{"Program\\Help", "The help$NEWLINE$files"}};
  services.freeSpace = {{"C", 1048576}};
  vars.Put("TARGETDIR", "C:\\Apps\\");
  page->selectedComponentPath = "Program\\Help";
  std::vector<Control*> labels;
  for (int tag = 1; tag <= 6; ++tag)
    labels.push_back(&AddControl(*page, tag % 2 ? "TStaticText" : "TGlowLabel", "Info" + std::to_string(tag),
                                 {{"Tag", std::to_string(tag)}, {"Caption", "designed"}}));
  // A TLabel is not an information label, so its Tag 4 has no effect.
  Control& plainLabel = AddControl(*page, "TLabel", "Plain", {{"Tag", "4"}, {"Caption", "designed"}});
  RefreshInformationLabels(ctx, *page);
  EXPECT_EQ(labels[0]->Text("Caption"), "designed");
  EXPECT_EQ(labels[1]->Text("Caption"), "The help\r\nfiles");
  EXPECT_EQ(labels[2]->Text("Caption"), "512 bytes");
  EXPECT_EQ(labels[3]->Text("Caption"), "1,536 KB");
  EXPECT_EQ(labels[4]->Text("Caption"), "1,024 KB");
  EXPECT_EQ(labels[5]->Text("Caption"), "-524,800 bytes") << "free space minus the selection";
  EXPECT_EQ(plainLabel.Text("Caption"), "designed");
  // With no target folder there is no drive, and the free space reads -1 bytes.
  vars.Put("TARGETDIR", "");
  RefreshInformationLabels(ctx, *page);
  EXPECT_EQ(labels[4]->Text("Caption"), "-1 bytes");
}

TEST_F(HandlersTest, FreeSpaceLabelsTakeTheDriveOfTheExpandedTargetFolder) {
  auto page = MakePage();
  components.entries = {{"Program", true}};
  components.sizes = {{"Program", 1024}};
  services.freeSpace = {{"D", 1048576}};
  vars.Put("APPDRIVE", "D:\\");
  vars.Put("TARGETDIR", "$APPDRIVE$Apps\\");
  Control& free = AddControl(*page, "TStaticText", "Free", {{"Tag", "5"}});
  Control& left = AddControl(*page, "TGlowLabel", "Left", {{"Tag", "6"}});
  RefreshInformationLabels(ctx, *page);
  EXPECT_EQ(free.Text("Caption"), "1,024 KB");
  EXPECT_EQ(left.Text("Caption"), "1,047,552 bytes");
}

// The refresh folds doubled backslashes and strips the dollar signs from a Hint. It leaves a
// directory list empty when its folder is not in services.folders.
TEST_F(HandlersTest, LiveBoundFieldsFollowTheirVariables) {
  auto page = MakePage();
  services.folders = {"C:\\", "C:\\Apps"};
  vars.Put("APPDIR", "C:\\\\Apps");
  vars.Put("GONE", "C:\\Missing");
  Control& edit = AddControl(*page, "TEdit", "Edit", {{"Hint", "APPDIR"}, {"Tag", "100"}});
  Control& dirs = AddControl(*page, "TDirectoryListBox", "Dirs", {{"Hint", "$APPDIR$"}, {"Tag", "100"}});
  Control& missing = AddControl(*page, "TDirectoryListBox", "Missing", {{"Hint", "GONE"}, {"Tag", "100"}});
  Control& drive = AddControl(*page, "TDriveComboBox", "Drive", {{"Hint", "APPDIR"}, {"Tag", "100"}});
  RefreshLiveBound(ctx, *page);
  EXPECT_EQ(edit.Text("Text"), "C:\\Apps");
  EXPECT_EQ(dirs.Text("Directory"), "C:\\Apps");
  EXPECT_EQ(missing.Text("Directory"), "");
  EXPECT_EQ(drive.Text("Drive"), "C");
  // The guard must be off once RefreshLiveBound returns.
  EXPECT_FALSE(ctx.bindingGuard);
}

// Listed names match in any case, while unlisted names such as Button2Click and bare event names
// are rejected.
TEST_F(HandlersTest, PublishedHandlerNames) {
  for (const char* name : {"Button1Click", "button1click", "htmlLite1MetaRefresh", "FormShow", "Timer1Timer"})
    EXPECT_TRUE(IsPublishedHandler(name)) << name;
  for (const char* name : {"", "Button2Click", "OnClick", "NextClick"}) EXPECT_FALSE(IsPublishedHandler(name)) << name;
}

}  // namespace
}  // namespace qm::ui
