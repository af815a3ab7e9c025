/*
 * Fills a tree view or a check list box from the component store and carries the user's changes
 * back into it. FillComponentTree builds one node for each level of each shown component name.
 * Each node stores the component's index in List() plus one, and EntryOfNode maps a node back to
 * its entry through that value. The mapping holds only while later calls to List() return the same
 * order. Tree changes go through ApplyComponentMenu, which sets a node, optionally its unlocked
 * descendants, and on selection its ancestors. List changes go through ApplyComponentChecks, which
 * matches items to entries by name.
 */
#include "ui/components/component_view.h"

#include <map>
#include <vector>

#include "ui/handlers/page_refresh.h"

namespace qm::ui {

namespace {

// The tree and the list both filter through this one test, so the two views always show the same
// components.
bool Shown(const ComponentEntry& entry) {
  return !entry.deleted && !entry.hidden && !EqualsNoCase(entry.name, kPredefinedComponent);
}

// Node data is the entry's index plus one. A data value of 0 marks a level node with no component
// of its own and yields null, as does any value past the end of the list. Example: data 3 gives
// entries[2].
const ComponentEntry* EntryOfNode(const std::vector<ComponentEntry>& entries, Control& tree, Control::NodeId node) {
  int data = tree.NodeData(node);
  if (data <= 0 || static_cast<size_t>(data) > entries.size()) return nullptr;
  return &entries[static_cast<size_t>(data) - 1];
}

// Each call scans every node of the tree. A parent of 0 matches the top-level nodes, which
// FillComponentTree adds with parent 0.
std::vector<Control::NodeId> ChildrenOf(Control& tree, Control::NodeId parent) {
  std::vector<Control::NodeId> children;
  for (Control::NodeId node : tree.Nodes())
    if (tree.NodeParent(node) == parent) children.push_back(node);
  return children;
}

// The store is updated only when the node carries a component, but the image is always set. A
// level node therefore shows whatever state it was last given, with no store entry behind it.
void SetNodeSelection(WizardContext& ctx, Control& tree, const std::vector<ComponentEntry>& entries,
                      Control::NodeId node, bool selected) {
  if (const ComponentEntry* entry = EntryOfNode(entries, tree, node)) ctx.components.SetSelected(entry->name, selected);
  tree.SetNodeImage(node, selected ? kImageSelected : kImageNotSelected);
}

// Walks the subtree depth first. A locked child is skipped together with everything below it,
// while nodes without a component are set and walked through.
void SetChangeableDescendants(WizardContext& ctx, Control& tree, const std::vector<ComponentEntry>& entries,
                              Control::NodeId node, bool selected) {
  for (Control::NodeId child : ChildrenOf(tree, node)) {
    const ComponentEntry* entry = EntryOfNode(entries, tree, child);
    if (entry && entry->locked) continue;  // a locked component keeps its subtree as it is
    SetNodeSelection(ctx, tree, entries, child, selected);
    SetChangeableDescendants(ctx, tree, entries, child, selected);
  }
}

}  // namespace

void FillComponentTree(WizardContext& ctx, Control& tree) {
  std::vector<ComponentEntry> entries = ctx.components.List();
  // Every node path in order of first appearance, parents before children.
  std::vector<std::string> paths;
  // Maps a component name, ignoring case, to its index plus one; when names repeat, only the first
  // entry keeps it.
  std::map<std::string, int, NoCaseLess> dataOf;
  // Makes sure a level shared by several names, such as Program for both Program and Program\Help,
  // gets only one node.
  std::map<std::string, bool, NoCaseLess> known;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ComponentEntry& entry = entries[i];
    if (!Shown(entry)) continue;
    std::string path;
    for (const std::string& level : SplitLevels(entry.name)) {
      // Builds each prefix of the name in turn, for example Program and then Program\Help.
      path = path.empty() ? level : path + "\\" + level;
      if (!known[path]) {
        known[path] = true;
        paths.push_back(path);
      }
    }
    if (!dataOf.count(entry.name)) dataOf[entry.name] = static_cast<int>(i) + 1;
  }
  tree.ClearNodes();
  std::map<std::string, Control::NodeId, NoCaseLess> nodeOf;
  for (const std::string& path : paths) {
    size_t cut = path.rfind('\\');
    // Every prefix of a path is listed before the path itself, so nodeOf already holds the parent
    // here; a path without a backslash becomes a root with parent 0.
    Control::NodeId parent = cut == std::string::npos ? 0 : nodeOf[path.substr(0, cut)];
    std::string text = cut == std::string::npos ? path : path.substr(cut + 1);
    auto found = dataOf.find(path);
    int data = found == dataOf.end() ? 0 : found->second;
    Control::NodeId node = tree.AddNode(parent, text, data);
    // A level node without a component of its own is always drawn as not selected.
    bool selected = data > 0 && entries[static_cast<size_t>(data) - 1].selected;
    tree.SetNodeImage(node, selected ? kImageSelected : kImageNotSelected);
    nodeOf[path] = node;
  }
}

// Splits on backslashes and drops empty levels, so leading, trailing or doubled backslashes add no
// level, and an empty name gives no levels at all.
std::vector<std::string> SplitLevels(const std::string& name) {
  std::vector<std::string> levels;
  std::string level;
  for (char c : name) {
    if (c == '\\') {
      if (!level.empty()) levels.push_back(level);
      level.clear();
    } else {
      level += c;
    }
  }
  if (!level.empty()) levels.push_back(level);
  return levels;
}

void FillComponentList(WizardContext& ctx, Control& list) {
  std::vector<ComponentEntry> entries = ctx.components.List();
  std::vector<std::string> names;
  std::vector<bool> checked;
  for (const ComponentEntry& entry : entries) {
    if (!Shown(entry)) continue;
    names.push_back(entry.name);
    checked.push_back(entry.selected);
  }
  list.SetItems(names);
  // The checked flags were gathered alongside the names, so index i refers to the same entry in
  // both after SetItems.
  for (size_t i = 0; i < names.size(); ++i) list.SetItemChecked(i, checked[i]);
}

// Climbs from the node to the root and puts each text in front of the path, stopping when
// NodeParent returns 0.
std::string NodePath(Control& tree, Control::NodeId node) {
  std::string path;
  for (Control::NodeId at = node; at; at = tree.NodeParent(at))
    path = path.empty() ? tree.NodeText(at) : tree.NodeText(at) + "\\" + path;
  return path;
}

// A node without a component counts as not changeable, just as a locked one does.
bool NodeIsChangeable(WizardContext& ctx, Control& tree, Control::NodeId node) {
  std::vector<ComponentEntry> entries = ctx.components.List();
  const ComponentEntry* entry = EntryOfNode(entries, tree, node);
  return entry && !entry->locked;
}

void ApplyComponentChecks(WizardContext& ctx, Control& list) {
  std::vector<ComponentEntry> entries = ctx.components.List();
  std::vector<std::string> items = list.Items();
  // Each item is matched to the first entry with the same name, ignoring case; an item with no
  // matching entry is left alone.
  for (size_t i = 0; i < items.size(); ++i) {
    for (const ComponentEntry& entry : entries) {
      if (!EqualsNoCase(entry.name, items[i])) continue;
      bool checked = list.ItemChecked(i);
      // A locked entry keeps its state in the store; only the check mark is put back.
      if (entry.locked) {
        if (checked != entry.selected) list.SetItemChecked(i, entry.selected);
      } else if (checked != entry.selected) {
        ctx.components.SetSelected(entry.name, checked);
      }
      break;
    }
  }
}

void ApplyComponentMenu(WizardContext& ctx, Page& page, Control& tree, Control::NodeId node,
                        ComponentMenuChoice choice) {
  std::vector<ComponentEntry> entries = ctx.components.List();
  // InstallWithSubComponents and InstallOnly select the node, and the other two choices deselect
  // it. InstallWithSubComponents and Unavailable also reach down to the descendants.
  bool select = choice == ComponentMenuChoice::InstallWithSubComponents || choice == ComponentMenuChoice::InstallOnly;
  bool recursive =
      choice == ComponentMenuChoice::InstallWithSubComponents || choice == ComponentMenuChoice::Unavailable;
  // The node itself is set even when it is locked; only its descendants honour locks.
  SetNodeSelection(ctx, tree, entries, node, select);
  if (recursive) SetChangeableDescendants(ctx, tree, entries, node, select);
  // Selecting a node also selects every ancestor up to the root, regardless of locks, so a
  // selected child never sits under an unselected level. Deselecting leaves the ancestors as they
  // are.
  if (select)
    for (Control::NodeId up = tree.NodeParent(node); up; up = tree.NodeParent(up))
      SetNodeSelection(ctx, tree, entries, up, true);
  RefreshInformationLabels(ctx, page);
}

}  // namespace qm::ui
