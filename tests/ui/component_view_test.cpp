/*
 * Fills tree and check-list controls from a component source and drives the component menu and the
 * tree and list handlers. Each fixture entry has a path and a selected flag, and per the comments
 * it may also be hidden, locked or deleted. FillComponentTree shows visible entries with parents
 * first, while FillComponentList keeps the list order. ApplyComponentMenu changes selections and
 * refreshes the Tag 4 total. The last test runs the same calls through a StoreComponents adapter
 * over a TComponentStore.
 */
#include "ui/components/component_view.h"

#include <gtest/gtest.h>

#include "ui/components/store_components.h"
#include "ui/handlers/control_handlers.h"
#include "page_test_support.h"

namespace qm::ui {
namespace {

using testing::AddControl;
using testing::Fixture;
using testing::MakePage;

class ComponentViewTest : public ::testing::Test, public Fixture {
 protected:
  void SetUp() override {
    // Program\Help is defined before Program itself; Extras\Hidden is hidden.
    components.entries = {
        {kPredefinedComponent, true},
        {"Program\\Help", false},
        {"Program", true},
        {"Program\\Tools", true, false, true},  // locked
        {"Extras", false},
        {"Extras\\Hidden", true, true},
        {"Gone", true, false, false, true},  // deleted
    };
  }

  // Renders each node as path=data/image, so one string checks order, node data and the selection
  // image together.
  std::vector<std::string> Describe(Control& tree) {
    std::vector<std::string> out;
    for (Control::NodeId node : tree.Nodes())
      out.push_back(NodePath(tree, node) + "=" + std::to_string(tree.NodeData(node)) + "/" +
                    std::to_string(tree.NodeImage(node)));
    return out;
  }
};

TEST_F(ComponentViewTest, TreeShowsTheVisibleComponentsByLevel) {
  auto page = MakePage();
  Control& tree = AddControl(*page, "TTreeView", "Tree", {{"Tag", "1"}});
  FillComponentTree(ctx, tree);
  // Program precedes Program\Help, and the predefined, hidden and deleted entries are left out.
  // Node data is one more than the entry's index, so Program at index 2 carries 3, and image 1
  // marks the entries that start selected.
  EXPECT_EQ(Describe(tree),
            (std::vector<std::string>{"Program=3/1", "Program\\Help=2/0", "Program\\Tools=4/1", "Extras=5/0"}));
}

TEST_F(ComponentViewTest, MenuChoicesSelectSubtreesAndAncestors) {
  auto page = MakePage();
  Control& tree = AddControl(*page, "TTreeView", "Tree", {{"Tag", "1"}});
  Control& total = AddControl(*page, "TStaticText", "Total", {{"Tag", "4"}});
  components.sizes = {{"Program", 100}, {"Program\\Help", 250}, {"Program\\Tools", 1000}, {"Extras", 7}};
  FillComponentTree(ctx, tree);
  Control::NodeId program = tree.Nodes()[0], help = tree.Nodes()[1];

  // Unavailable clears the node and its subtree but not the locked Tools. The total then counts
  // only Tools, 1,000 bytes, because Extras is unselected.
  ApplyComponentMenu(ctx, *page, tree, program, ComponentMenuChoice::Unavailable);
  EXPECT_FALSE(components.Selected("Program"));
  EXPECT_FALSE(components.Selected("Program\\Help"));
  EXPECT_TRUE(components.Selected("Program\\Tools")) << "a locked component keeps its state";
  EXPECT_EQ(total.Text("Caption"), "1,000 bytes");

  // InstallOnly selects Help and then walks up to select Program as well.
  ApplyComponentMenu(ctx, *page, tree, help, ComponentMenuChoice::InstallOnly);
  EXPECT_TRUE(components.Selected("Program\\Help"));
  EXPECT_TRUE(components.Selected("Program")) << "installing a node selects its ancestors";
  EXPECT_EQ(tree.NodeImage(program), kImageSelected);

  // DoNotInstallOnly clears only the node itself and leaves its selected child alone.
  ApplyComponentMenu(ctx, *page, tree, program, ComponentMenuChoice::DoNotInstallOnly);
  EXPECT_FALSE(components.Selected("Program"));
  EXPECT_TRUE(components.Selected("Program\\Help"));
}

// OnChange stores the selected path on the page and writes the last part of the path into the Hint
// variable. OnMouseUp offers the menu only when the release is on a node icon.
TEST_F(ComponentViewTest, TreeHandlersReportTheSelectedPathAndOfferTheMenu) {
  auto page = MakePage();
  Control& tree =
      AddControl(*page, "TTreeView", "Tree",
                 {{"Tag", "1"}, {"OnChange", "TreeView1Change"}, {"OnMouseUp", "TreeView1MouseUp"}, {"Hint", "NODE"}});
  FillComponentTree(ctx, tree);
  tree.SelectNode(tree.Nodes()[1]);
  FireEvent(ctx, *page, tree, "OnChange");
  EXPECT_EQ(page->selectedComponentPath, "Program\\Help");
  EXPECT_EQ(vars.Get("NODE"), "Help");
  EventInfo info;
  info.x = 10;
  info.y = 20;
  FireEvent(ctx, *page, tree, "OnMouseUp", info);
  EXPECT_TRUE(services.calls.empty()) << "a release away from the icon offers nothing";
  info.onNodeIcon = true;
  FireEvent(ctx, *page, tree, "OnMouseUp", info);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"menu Help at 10,20"}));
  // Tools is locked, so the third release adds no call.
  tree.SelectNode(tree.Nodes()[2]);  // locked
  FireEvent(ctx, *page, tree, "OnMouseUp", info);
  EXPECT_EQ(services.calls.size(), 1u);
}

// The list keeps the entries' own order. OnClickCheck copies the checks into the store and puts
// back the check of a locked entry.
TEST_F(ComponentViewTest, ComponentListChecksGoToTheStore) {
  auto page = MakePage();
  Control& list =
      AddControl(*page, "TCheckListBox", "List", {{"Tag", "1"}, {"OnClickCheck", "CheckListBox1ClickCheck"}});
  FillComponentList(ctx, list);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"Program\\Help", "Program", "Program\\Tools", "Extras"}));
  EXPECT_TRUE(list.ItemChecked(1));
  list.SetItemChecked(0, true);
  list.SetItemChecked(2, false);  // locked: put back
  FireEvent(ctx, *page, list, "OnClickCheck");
  EXPECT_TRUE(components.Selected("Program\\Help"));
  EXPECT_TRUE(components.Selected("Program\\Tools"));
  EXPECT_TRUE(list.ItemChecked(2));
}

// Old is deleted and Secret is hidden, so neither is shown. Program (100) and Help (250) count as
// selected, so installing Extras (1000) makes the total 1,350 bytes.
TEST(StoreComponents, TheTreeShowsTheStore) {
  TComponentStore store;
  store.Initialise({"Program", "100", "Program\\Help", "250", "Extras", "1000"});
  store.Define("Program", true, "The program");
  store.Define("Program\\Help", true, "Help files");
  store.Define("Extras", false, "More");
  store.Define("Old", true, "");
  store.Delete("Old");
  store.Define("Secret", true, "");
  store.SetVisibility("Secret", false);
  store.SetChoice("Program", false);
  StoreComponents source(store);
  Fixture f;
  // The context is built by hand so that it reads this store instead of the fixture's components.
  WizardContext ctx(f.vars, f.services, source);
  auto page = MakePage();
  Control& tree = AddControl(*page, "TTreeView", "Tree", {{"Tag", "1"}});
  Control& total = AddControl(*page, "TStaticText", "Total", {{"Tag", "4"}});
  FillComponentTree(ctx, tree);
  std::vector<std::string> shown;
  for (Control::NodeId node : tree.Nodes()) shown.push_back(NodePath(tree, node));
  EXPECT_EQ(shown, (std::vector<std::string>{"Program", "Program\\Help", "Extras"}));
  EXPECT_FALSE(NodeIsChangeable(ctx, tree, tree.Nodes()[1])) << "locked through its parent";
  ApplyComponentMenu(ctx, *page, tree, tree.Nodes()[2], ComponentMenuChoice::InstallOnly);
  EXPECT_TRUE(store.IsSelected("Extras"));
  EXPECT_EQ(total.Text("Caption"), "1,350 bytes");
}

}  // namespace
}  // namespace qm::ui
