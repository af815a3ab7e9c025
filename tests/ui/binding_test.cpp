/*
 * Drives BindPage and ReleasePage over pages built with MakePage and AddControl, and checks what
 * binding writes into each control from the wizard variables. A control's Hint names its variable,
 * either bare or between dollar signs. Its Tag picks a fallback variable or a role such as target
 * folder, progress display or document viewer. Binding also attaches handlers and marks password
 * variables as secret. It stores design texts in ctx.designTexts so that later bindings expand
 * them again, and it records watched memos on the page; ReleasePage removes those handlers and
 * watches.
 */
#include "ui/binding/binding.h"

#include <gtest/gtest.h>

#include "script/script_error.h"
#include "script/secret_variables.h"
#include "page_test_support.h"

namespace qm::ui {
namespace {

using testing::AddControl;
using testing::Fixture;
using testing::MakePage;

class BindingTest : public ::testing::Test, public Fixture {
 protected:
  void SetUp() override {
    vars.Put("TARGETDIR", "C:\\Program Files\\Acme\\Widgets\\");
    vars.Put("TITLE", "Widgets");
    vars.Put("NEWLINE", "\r\n");
    services.folders = {"C:\\", "C:\\Program Files"};
  }
};

// An edit uses its variable when that variable is set and non-empty. An empty or absent variable
// gives way to Tag 2 (TARGETDIR) or Tag 3 (USERNAME), and with neither the design Text stays.
TEST_F(BindingTest, EditsTakeTheirVariableOrADefaultByTag) {
  auto page = MakePage();
  // The literal holds two backslashes per separator while the bound edit shows one, so a bound
  // value is folded on the way in.
  vars.Put("INSTALLDIR", "C:\\\\Data\\\\Acme");
  vars.Put("EMPTY", "");
  vars.Put("USERNAME", "Ann");
  Control& bound = AddControl(*page, "TEdit", "Bound", {{"Hint", "INSTALLDIR"}, {"Text", "designed"}});
  Control& dollar = AddControl(*page, "TEdit", "Dollar", {{"Hint", "$INSTALLDIR$"}});
  Control& target = AddControl(*page, "TEdit", "Target", {{"Hint", "EMPTY"}, {"Tag", "2"}});
  Control& user = AddControl(*page, "TEdit", "User", {{"Tag", "3"}});
  Control& none = AddControl(*page, "TEdit", "Unbound", {{"Hint", "NO_SUCH_VARIABLE"}, {"Text", "as designed"}});
  // Unc also has doubled backslashes, but with no Hint or Tag it is only expanded, so it keeps
  // them.
  Control& unc = AddControl(*page, "TEdit", "Unc", {{"Text", "\\\\server\\\\share"}});
  BindPage(ctx, *page);
  EXPECT_EQ(bound.Text("Text"), "C:\\Data\\Acme");
  EXPECT_EQ(dollar.Text("Text"), "C:\\Data\\Acme");
  EXPECT_EQ(target.Text("Text"), "C:\\Program Files\\Acme\\Widgets\\");
  EXPECT_EQ(user.Text("Text"), "Ann");
  EXPECT_EQ(none.Text("Text"), "as designed");
  EXPECT_EQ(unc.Text("Text"), "\\\\server\\\\share") << "a design text is expanded, not folded";
  // Binding attaches the shared edit change handler, whatever the control's own name is.
  EXPECT_EQ(bound.Handler("OnChange"), "Edit1Change");
}

// Secrets() is shared by the whole process, so it is cleared at the start, between the two phases
// and at the end.
TEST_F(BindingTest, PasswordFieldsMakeTheirVariablesSecret) {
  Secrets().Clear();
  auto page = MakePage();
  AddControl(*page, "TEdit", "Password", {{"Hint", "$DBPASS$"}, {"PasswordChar", "*"}});
  AddControl(*page, "TMaskEdit", "Pin", {{"Hint", "PIN"}, {"PasswordChar", "#"}});
  AddControl(*page, "TEdit", "User", {{"Hint", "DBUSER"}});
  // A PasswordChar made of one NUL counts as no mask, so PLAIN is not marked.
  AddControl(*page, "TEdit", "NoMask", {{"Hint", "PLAIN"}, {"PasswordChar", std::string(1, '\0')}});
  NoteSecretFields(*page);
  EXPECT_TRUE(Secrets().Contains("DBPASS"));
  // The Hint PIN is found as pin, and $DBPASS$ is found as DBPASS without its dollar signs.
  EXPECT_TRUE(Secrets().Contains("pin"));
  EXPECT_FALSE(Secrets().Contains("DBUSER"));
  EXPECT_FALSE(Secrets().Contains("PLAIN"));
  Secrets().Clear();
  // BindPage marks the secrets itself, so it does not rely on an earlier NoteSecretFields call.
  BindPage(ctx, *page);
  EXPECT_TRUE(Secrets().Contains("DBPASS")) << "binding notes them too";
  Secrets().Clear();
}

// Binding keeps each caption's design text under the key page.control and expands that text, not
// the current caption, so a changed TITLE appears on the next BindPage.
TEST_F(BindingTest, CaptionsExpandFromTheStoredDesignTextEveryTime) {
  auto page = MakePage("welcome.dfm", {{"Caption", "$TITLE$ Setup"}});
  Control& label = AddControl(*page, "TLabel", "Label1", {{"Caption", "Welcome to $TITLE$"}});
  BindPage(ctx, *page);
  EXPECT_EQ(label.Text("Caption"), "Welcome to Widgets");
  // The wizard suffix is appended to the form caption after expansion.
  EXPECT_EQ(page->Form().Text("Caption"), "Widgets Setup - Quillmere Wizard");
  vars.Put("TITLE", "Gadgets");
  BindPage(ctx, *page);
  EXPECT_EQ(label.Text("Caption"), "Welcome to Gadgets");
  EXPECT_EQ(page->Form().Text("Caption"), "Gadgets Setup - Quillmere Wizard") << "the suffix is added once";
  EXPECT_EQ(*ctx.designTexts.Find("welcome.dfm.Label1"), "Welcome to $TITLE$");
  // The form's key repeats the page identifier on both sides of the dot.
  EXPECT_EQ(*ctx.designTexts.Find("welcome.dfm.welcome.dfm"), "$TITLE$ Setup");
}

TEST_F(BindingTest, BrandingRemovesTheSuffix) {
  vars.Put("KUVOLOGO", "true");
  // With KUVOLOGO true the suffix is cut out wherever it sits, so "Setup - Quillmere Wizard -
  // more" becomes "Setup - more", and no suffix is added.
  auto page = MakePage("welcome.dfm", {{"Caption", "Setup - Quillmere Wizard - more"}});
  BindPage(ctx, *page);
  EXPECT_EQ(page->Form().Text("Caption"), "Setup - more");
}

// Translations use the same page.control keys and apply only while services.language is true.
TEST_F(BindingTest, TranslationIsStoredOnTheFirstBindingAndNeverReplaced) {
  auto page = MakePage("welcome.dfm");
  Control& label = AddControl(*page, "TLabel", "Label1", {{"Caption", "Hello $TITLE$"}});
  Control& edit = AddControl(*page, "TEdit", "Edit1", {{"Text", "$TITLE$"}});
  services.language = true;
  services.translations["welcome.dfm.Label1"] = "Hallo $TITLE$";
  services.translations["welcome.dfm.Edit1"] = "$TITLE$ (de)";
  BindPage(ctx, *page);
  EXPECT_EQ(label.Text("Caption"), "Hallo Widgets");
  EXPECT_EQ(edit.Text("Text"), "$TITLE$ (de)") << "edits take the translation without expanding it";
  // Another language later: the store keeps the first text; the translation
  // of the moment is still applied.
  services.translations.clear();
  BindPage(ctx, *page);
  EXPECT_EQ(label.Text("Caption"), "Hallo Widgets");
  // With language off the German text still shows, because the stored text is what gets expanded,
  // not the label's original caption.
  services.language = false;
  BindPage(ctx, *page);
  EXPECT_EQ(label.Text("Caption"), "Hallo Widgets");
}

// Each choice control reads its Hint variable at bind time. Check and radio buttons set Checked,
// lists and drop-down lists set ItemIndex, editable combos set Text, and track bars set Position.
TEST_F(BindingTest, ChoicesFollowTheirVariables) {
  auto page = MakePage();
  // The value -1 counts as ticked, while the radio's "yes" gives False even though the design had
  // the radio checked.
  vars.Put("LICENSE", "-1");
  vars.Put("OTHER", "yes");
  vars.Put("FRUIT", "Pear");
  vars.Put("SIZE", "large");
  vars.Put("LEVEL", "42");
  Control& check = AddControl(*page, "TRzCheckBox", "Check", {{"Hint", "LICENSE"}});
  Control& radio = AddControl(*page, "TRzRadioButton", "Radio", {{"Hint", "OTHER"}, {"Checked", "True"}});
  Control& list =
      AddControl(*page, "TListBox", "List", {{"Hint", "FRUIT"}, {"Items", "Apple\r\n$NOTHING$\r\nPear\r\n$EMPTYVAR$"}});
  // EMPTYVAR is set after the list is built, yet items are expanded during BindPage, so it still
  // empties the fourth item; the unset $NOTHING$ stays literal.
  vars.Put("EMPTYVAR", "");
  Control& combo = AddControl(*page, "TComboBox", "Combo",
                              {{"Hint", "SIZE"}, {"Style", "csDropDownList"}, {"Items", "Small\r\nLarge"}});
  Control& editable = AddControl(*page, "TComboBox", "Editable", {{"Hint", "SIZE"}, {"Items", "Small"}});
  Control& track = AddControl(*page, "TTrackBar", "Track", {{"Hint", "LEVEL"}, {"Position", "3"}});
  BindPage(ctx, *page);
  EXPECT_EQ(check.Text("Checked"), "True");
  EXPECT_EQ(check.Handler("OnClick"), "CheckBox1Click");
  EXPECT_EQ(radio.Text("Checked"), "False");
  EXPECT_EQ(radio.Handler("OnClick"), "RadioButton1Click");
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"Apple", "$NOTHING$", "Pear"}))
      << "an item that expands to the empty text is removed";
  // Pear is at index 2 once the empty item has been dropped.
  EXPECT_EQ(list.Text("ItemIndex"), "2");
  EXPECT_EQ(combo.Text("ItemIndex"), "1") << "a drop-down list matches ignoring case";
  EXPECT_EQ(combo.Handler("OnClick"), "ComboBox1Click");
  // The editable combo takes the raw value, keeping its lower case.
  EXPECT_EQ(editable.Text("Text"), "large");
  EXPECT_EQ(track.Text("Position"), "42");
}

// A non-numeric track bar value throws ScriptError, and the binding guard must still be off
// afterwards.
TEST_F(BindingTest, TrackBarWithTextFailsTheBindingAndClearsTheGuard) {
  auto page = MakePage();
  vars.Put("LEVEL", "high");
  AddControl(*page, "TTrackBar", "Track", {{"Hint", "LEVEL"}});
  EXPECT_THROW(BindPage(ctx, *page), ScriptError);
  EXPECT_FALSE(ctx.bindingGuard);
}

// Tag 1 makes bars and gauges show PROGRESS, and static and glow labels show PROGRESSTEXT.
TEST_F(BindingTest, ProgressControls) {
  auto page = MakePage();
  vars.Put("PROGRESSTEXT", "Copying");
  Control& bar = AddControl(*page, "TProgressBar", "Bar", {{"Tag", "1"}, {"Position", "7"}});
  Control& gauge = AddControl(*page, "TGauge", "Gauge", {{"Tag", "1"}});
  Control& text = AddControl(*page, "TStaticText", "Status", {{"Tag", "1"}, {"Caption", "x"}});
  Control& glow = AddControl(*page, "TGlowLabel", "Glow", {{"Tag", "1"}});
  // PROGRESS is clamped to 0..100: -3 gives 0, 250 gives 100, and the non-numeric "half" also
  // gives 100.
  const struct {
    const char* progress;
    const char* position;
  } cases[] = {{"55", "55"}, {"-3", "0"}, {"250", "100"}, {"half", "100"}};
  for (const auto& c : cases) {
    vars.Put("PROGRESS", c.progress);
    BindPage(ctx, *page);
    EXPECT_EQ(bar.Text("Position"), c.position) << c.progress;
    EXPECT_EQ(gauge.Text("Progress"), c.position) << c.progress;
  }
  vars.Put("PROGRESS", "");
  // Setting 9 by hand shows that an empty PROGRESS does not reset the bar.
  bar.Store("Position", "9");
  BindPage(ctx, *page);
  EXPECT_EQ(bar.Text("Position"), "9") << "an empty PROGRESS leaves the bar";
  EXPECT_EQ(text.Text("Caption"), "Copying");
  EXPECT_EQ(glow.Text("Caption"), "Copying");
}

// A memo with a Hint shows its variable, a Tag 2 memo the licence file, and a Tag 1 rich edit the
// readme. Any other memo shows its expanded design text.
TEST_F(BindingTest, MemosShowTheirVariableOrTheirDocument) {
  auto page = MakePage();
  // $NEWLINE$ becomes CRLF and the doubled backslash folds to a single one.
  vars.Put("NOTES", "one$NEWLINE$two\\\\three");
  vars.Put("LANGUAGE", "German");
  // services.files offers only license.txt, so the readme falls back to a hint text that names
  // both the LANGUAGE file and the plain file.
  services.files = {"C:\\Temp\\zyr1\\license.txt"};
  Control& notes = AddControl(*page, "TMemo", "Notes", {{"Hint", "NOTES"}, {"Text", "x"}});
  Control& licence =
      AddControl(*page, "TMemo", "Licence", {{"Tag", "2"}, {"ScrollBars", "ssVertical"}, {"MaxLength", "0"}});
  Control& readme = AddControl(*page, "TRichEdit", "Readme", {{"Tag", "1"}});
  Control& plain = AddControl(*page, "TMemo", "Plain", {{"Text", "Title: $TITLE$"}});
  BindPage(ctx, *page);
  EXPECT_EQ(notes.Text("Text"), "one\r\ntwo\\three");
  EXPECT_EQ(notes.Handler("OnChange"), "Memo1Change");
  EXPECT_EQ(notes.Text("ReadOnly"), "") << "a bound memo stays editable";
  // The licence memo becomes read-only and becomes the page's watchedMemo.
  EXPECT_EQ(licence.Text("ReadOnly"), "True");
  EXPECT_EQ(licence.Text("CurrentFile"), "C:\\Temp\\zyr1\\license.txt");
  EXPECT_EQ(licence.Text("MaxLength"), "1048576") << "watched: raised only when scrolled to the end";
  EXPECT_EQ(page->watchedMemo, &licence);
  EXPECT_EQ(readme.Text("Text"),
            "Add a readme.German.rtf or readme.rtf, or readme.German.txt or readme.txt file to your project as a "
            "support file/creative to display it here.");
  EXPECT_EQ(readme.Text("ScrollBars"), "ssBoth");
  EXPECT_EQ(page->watchedRichEdit, &readme);
  EXPECT_EQ(plain.Text("Text"), "Title: Widgets");
  EXPECT_EQ(plain.Text("MaxLength"), "") << "only the first read-only memo is watched";
}

// With ScrollBars set to ssNone, MaxLength becomes 2147483647 at once instead of 1048576.
TEST_F(BindingTest, WatchedMemoWithoutScrollBarCountsAsReadAtOnce) {
  auto page = MakePage();
  Control& licence = AddControl(*page, "TMemo", "Licence", {{"Tag", "2"}, {"ScrollBars", "ssNone"}});
  BindPage(ctx, *page);
  EXPECT_EQ(licence.Text("MaxLength"), "2147483647");
}

// CHARSET_OVERRIDE matches in any case and is written back in upper case to label fonts, the
// viewer's Charset and the form font.
TEST_F(BindingTest, CharsetOverrideReachesTheFonts) {
  auto page = MakePage();
  Control& label = AddControl(*page, "TLabel", "Label1");
  Control& viewer = AddControl(*page, "THTMLViewer", "Html");
  vars.Put("CHARSET_OVERRIDE", "russian_charset");
  BindPage(ctx, *page);
  EXPECT_EQ(label.Text("Font.Charset"), "RUSSIAN_CHARSET");
  EXPECT_EQ(viewer.Text("Charset"), "RUSSIAN_CHARSET");
  EXPECT_EQ(page->Form().Text("Font.Charset"), "RUSSIAN_CHARSET");
  // A fresh page ensures the unknown name is tested against fonts that were never overridden.
  auto other = MakePage();
  Control& plain = AddControl(*other, "TLabel", "Label1");
  vars.Put("CHARSET_OVERRIDE", "KLINGON_CHARSET");
  BindPage(ctx, *other);
  EXPECT_EQ(plain.Text("Font.Charset"), "") << "an unknown name leaves the font as designed";
}

// The Tag 1 tree lands on the deepest listed folder above TARGETDIR, with a trailing backslash,
// while the drive and shell combos get only the drive letter.
TEST_F(BindingTest, FolderControlsFollowTheTarget) {
  auto page = MakePage();
  vars.Put("DATA", "C:\\Program Files");
  Control& tree = AddControl(*page, "TPTShellTree", "Tree", {{"Tag", "1"}});
  Control& dirs = AddControl(*page, "TDirectoryListBox", "Dirs", {{"Hint", "DATA"}});
  Control& drive = AddControl(*page, "TDriveComboBox", "Drive", {{"Tag", "1"}});
  Control& combo = AddControl(*page, "TPTShellCombo", "Combo", {{"Tag", "1"}});
  BindPage(ctx, *page);
  EXPECT_EQ(tree.Text("Path"), "C:\\Program Files\\");
  // The Hint-bound directory list takes DATA unchanged, with no trailing backslash added.
  EXPECT_EQ(dirs.Text("Directory"), "C:\\Program Files");
  EXPECT_EQ(drive.Text("Drive"), "C");
  EXPECT_EQ(combo.Text("Path"), "C");
}

// A Tag 1 viewer shows a hint until services.files offers index.htm, and then loads that file and
// gets its hot spot handler.
TEST_F(BindingTest, HtmlViewerShowsTheIndexPageOrAHint) {
  auto page = MakePage();
  Control& viewer = AddControl(*page, "THTMLViewer", "Html", {{"Tag", "1"}});
  BindPage(ctx, *page);
  EXPECT_EQ(viewer.Text("Text"),
            "Add an index.htm file to your project to display it here, along with any other additional "
            "support/linked files.");
  services.files = {"C:\\Temp\\zyr1\\index.htm"};
  BindPage(ctx, *page);
  EXPECT_EQ(viewer.Text("CurrentFile"), "C:\\Temp\\zyr1\\index.htm");
  EXPECT_EQ(viewer.Handler("OnHotSpotClick"), "htmlLite1HotSpotClick");
}

// ReleasePage removes only the handlers that binding attached, and it clears the watched memo.
TEST_F(BindingTest, ReleaseDetachesWhatBindingAttached) {
  auto page = MakePage();
  Control& next = AddControl(*page, "TBitBtn", "Next", {{"Tag", "1"}, {"OnClick", "Button1Click"}});
  Control& memo = AddControl(*page, "TMemo", "Memo", {{"OnChange", "Memo1Change"}});
  BindPage(ctx, *page);
  EXPECT_EQ(next.Handler("OnClick"), "BitBtn1Click") << "a bit button passes the button row first";
  ReleasePage(ctx, *page);
  EXPECT_EQ(next.Handler("OnClick"), "");
  EXPECT_EQ(memo.Handler("OnChange"), "Memo1Change") << "the design's own handler was not attached by binding";
  EXPECT_EQ(page->watchedMemo, nullptr);
  EXPECT_TRUE(page->attached.empty());
}

}  // namespace
}  // namespace qm::ui
