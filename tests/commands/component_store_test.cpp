#include "commands/component_store.h"

#include <gtest/gtest.h>

#include <limits>

namespace qm {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(ComponentStoreTest, InitialiseSeedsBuiltSizesAndThePredefinedComponent) {
  TComponentStore store;
  store.Define("Old", true, "");
  store.Initialise({"Program", "2097152", "Help", "1024"});
  EXPECT_FALSE(store.Exists("Old"));
  ASSERT_EQ(store.Names(), std::vector<std::string>{"KUVO-PREDEF-COMPONENT"});
  EXPECT_TRUE(store.IsSelected("kuvo-predef-component"));
  EXPECT_FALSE(store.IsShownInTree("KUVO-PREDEF-COMPONENT"));
  // A component defined later takes the size it was built with instead of 0.
  store.Define("program", true, "");
  EXPECT_EQ(store.Size("Program"), 2097152);
  store.Define("Extra", true, "");
  EXPECT_EQ(store.Size("Extra"), 0);
  EXPECT_TRUE(store.HasSpaceEntry("Extra"));
}

TEST(ComponentStoreTest, DefineKeepsAStateOnceSetButTakesTheDescription) {
  TComponentStore store;
  store.Define("Program", true, "first");
  store.Define("PROGRAM", false, "second");
  EXPECT_EQ(store.Names().size(), 1u);
  EXPECT_EQ(store.State("program"), "TRUE");
  EXPECT_EQ(store.Description("Program"), "second");
  // A state left unset by a data file is taken from the next definition.
  store.ReplaceComponents({"Program", "Tools"}, {"TRUE"});
  store.Define("Tools", false, "");
  EXPECT_EQ(store.State("Tools"), "FALSE");
}

TEST(ComponentStoreTest, DeletedComponents) {
  TComponentStore store;
  store.Define("Program", true, "");
  store.Delete("Program");
  store.Delete("program");
  store.Delete("Missing");
  EXPECT_EQ(store.Deleted(), std::vector<std::string>{"Program"});
  EXPECT_FALSE(store.IsSelected("Program"));
  EXPECT_EQ(store.State("Program"), "TRUE");  // the state itself is kept
  EXPECT_FALSE(store.IsShownInTree("Program"));
  // Defining it again brings it back, also when a loaded list named it twice.
  store.ReplaceDeleted({"Program", "PROGRAM"});
  store.Define("Program", false, "");
  EXPECT_TRUE(store.Deleted().empty());
  EXPECT_TRUE(store.IsSelected("Program"));
}

TEST(ComponentStoreTest, HiddenAndLockedPassDownToChildren) {
  TComponentStore store;
  for (const char* name : {"Program", "Program\\Help", "Program\\Help\\Pictures", "Programs", "Tools"})
    store.Define(name, true, "");
  store.SetVisibility("Program", false);
  store.SetChoice("Program\\Help", false);
  struct Case {
    const char* name;
    bool hidden;
    bool locked;
  } cases[] = {
      {"Program", true, false},
      {"program\\help", true, true},
      {"Program\\Help\\Pictures", true, true},
      {"Programs", false, false},  // a name that only starts like a hidden one
      {"Tools", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store.IsHidden(c.name), c.hidden) << c.name;
    EXPECT_EQ(store.IsLocked(c.name), c.locked) << c.name;
    EXPECT_EQ(store.IsShownInTree(c.name), !c.hidden) << c.name;
  }
}

TEST(ComponentStoreTest, ChoiceAndVisibilityLists) {
  TComponentStore store;
  store.Define("A", true, "");
  store.SetChoice("A", false);
  store.SetChoice("a", false);        // once only
  store.SetChoice("Missing", false);  // only existing components are locked
  EXPECT_EQ(store.Locked(), std::vector<std::string>{"A"});
  store.ReplaceLocked({"A", "A"});
  store.SetChoice("a", true);  // removes the first match
  EXPECT_EQ(store.Locked(), std::vector<std::string>{"A"});

  store.SetVisibility("A", false);
  store.SetVisibility("A", false);
  store.SetVisibility("Missing", false);
  EXPECT_EQ(store.Hidden(), std::vector<std::string>{"A"});
  store.SetVisibility("Missing", true);  // nothing to remove
  store.SetVisibility("A", true);
  EXPECT_TRUE(store.Hidden().empty());
}

TEST(ComponentStoreTest, SetSpace) {
  struct Case {
    const char* name;
    const char* size;
    bool recorded;
    int64_t expected;
  } cases[] = {
      {"Program", "1024", true, 1024},
      {"program", "-5", true, -5},
      {"Program", "+7", true, 7},
      {"Program", "9223372036854775807", true, kMax},
      {"Program", "9223372036854775808", false, 0},  // does not fit
      {"Program", "12 KB", false, 0},
      {"Program", "", false, 0},
      {"Missing", "10", false, 0},
  };
  for (const Case& c : cases) {
    TComponentStore store;
    store.Define("Program", true, "");
    EXPECT_EQ(store.SetSpace(c.name, c.size), c.recorded) << c.name << " " << c.size;
    if (c.recorded) {
      EXPECT_EQ(store.Size("Program"), c.expected) << c.size;
    }
    EXPECT_FALSE(store.HasSpaceEntry("Missing"));
  }
}

TEST(ComponentStoreTest, SpaceListNamesAreMatchedOnlyAtNamePositions) {
  TComponentStore store;
  store.ReplaceSpaceList({"100", "5", "Tools", "100"});
  store.Define("Tools", true, "");
  store.Define("100", true, "");
  EXPECT_EQ(store.Size("100"), 5);
  EXPECT_TRUE(store.SetSpace("100", "6"));
  EXPECT_EQ(store.Size("Tools"), 100);  // the size "100" was not taken for the name
  EXPECT_EQ(store.Size("100"), 6);
  // A dangling name at the end of a loaded list is dropped.
  store.ReplaceSpaceList({"Tools", "1", "Orphan"});
  EXPECT_EQ(store.SpaceList().size(), 2u);
}

TEST(ComponentStoreTest, TotalSelectedSize) {
  TComponentStore store;
  store.Define("A", true, "");
  store.Define("B", true, "");
  store.Define("C", false, "");
  store.SetSpace("A", "100");
  store.SetSpace("B", "250");
  store.SetSpace("C", "1000");
  EXPECT_EQ(store.TotalSelectedSize(), 350);
  store.Delete("B");
  EXPECT_EQ(store.TotalSelectedSize(), 100);

  // In maintenance the installed selection is the offset: the total is what more is
  // needed, negative when the user deselects.
  store.Define("B", true, "");
  store.MarkSelectionInstalled();
  EXPECT_EQ(store.InstalledSpaceOffset(), 350);
  EXPECT_EQ(store.TotalSelectedSize(), 0);
  store.SetState("C", true);
  EXPECT_EQ(store.TotalSelectedSize(), 1000);
  store.SetState("C", false);
  store.SetState("B", false);
  EXPECT_EQ(store.TotalSelectedSize(), -250);
  store.ForgetInstalled();
  EXPECT_EQ(store.TotalSelectedSize(), 100);
}

TEST(ComponentStoreTest, SizesHoldAtTheLimitsInsteadOfOverflowing) {
  EXPECT_EQ(AddSizes(kMax, 1), kMax);
  EXPECT_EQ(AddSizes(kMin, -1), kMin);
  EXPECT_EQ(AddSizes(5, -7), -2);
  TComponentStore store;
  store.ReplaceSpaceList({"A", "9223372036854775807", "B", "9223372036854775807", "C", "-9223372036854775808"});
  for (const char* name : {"A", "B"}) store.Define(name, true, "");
  EXPECT_EQ(store.TotalSelectedSize(), kMax);
  store.SetState("A", false);
  store.SetState("B", false);
  store.Define("C", true, "");
  store.MarkSelectionInstalled();  // offset is the lowest value
  EXPECT_EQ(store.InstalledSpaceOffset(), kMin);
  EXPECT_EQ(store.TotalSelectedSize(), AddSizes(kMin, kMax));
}

TEST(ComponentStoreTest, DiskSpaceTotalCountsOnlySelectedComponentsNotInstalled) {
  TComponentStore store;
  for (const char* name : {"A", "B", "C"}) store.Define(name, true, "");
  store.SetState("C", false);
  auto built = [](std::string_view name) -> int64_t { return name == "A" ? 10 : name == "B" ? 20 : 40; };
  store.AddSelectedSizes(built);
  EXPECT_EQ(store.DiskSpaceTotal(), 30);
  store.ResetDiskSpace();
  store.SetState("B", false);
  store.MarkSelectionInstalled();  // A is installed
  store.SetState("B", true);
  store.AddSelectedSizes(built);
  EXPECT_EQ(store.DiskSpaceTotal(), 20);
  EXPECT_TRUE(store.IsInstalled("a"));
}

TEST(ComponentStoreTest, InheritSizeForATranslatedName) {
  TComponentStore store;
  store.ReplaceSpaceList({"Program", "500", "Empty", "0"});
  store.InheritSize("Program", "Programm");
  store.InheritSize("Empty", "Leer");  // nothing to inherit
  store.Define("Programm", true, "");
  store.Define("Leer", true, "");
  EXPECT_EQ(store.Size("Programm"), 500);
  EXPECT_EQ(store.Size("Leer"), 0);
  store.SetSpace("Programm", "7");
  store.InheritSize("Program", "Programm");  // an entry already there stays
  EXPECT_EQ(store.Size("Programm"), 7);
}

}  // namespace
}  // namespace qm
