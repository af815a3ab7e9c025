// The component tree and component list of a page: filling them from the
// component store, the path of a tree node, the user's check marks going back
// into the store, and the component menu of a tree node.
#pragma once

#include <string>
#include <vector>

#include "ui/binding/wizard_context.h"
#include "ui/model/control.h"
#include "ui/model/page.h"

namespace qm::ui {

// Node images of a component tree.
inline constexpr int kImageNotSelected = 0;
inline constexpr int kImageSelected = 1;

// The levels of a component name (Program\Help gives Program and Help).
std::vector<std::string> SplitLevels(const std::string& name);

// Fills a tree view: one node per level of every visible component name
// (Program\Help under Program); a node carries its component's position in the
// store plus one, 0 when no component has exactly its path.
void FillComponentTree(WizardContext& ctx, Control& tree);

// Fills a check list box with the visible components, checked when selected.
void FillComponentList(WizardContext& ctx, Control& list);

// The texts of the node and its ancestors from the root, joined by "\".
std::string NodePath(Control& tree, Control::NodeId node);

// Whether the node carries a component the user may change.
bool NodeIsChangeable(WizardContext& ctx, Control& tree, Control::NodeId node);

// Passes a component list's check marks to the store. A locked component's
// mark is put back to its state.
void ApplyComponentChecks(WizardContext& ctx, Control& list);

enum class ComponentMenuChoice {
  InstallWithSubComponents,  // the node, its changeable descendants and its ancestors
  InstallOnly,               // the node and its ancestors
  Unavailable,               // the node and its changeable descendants off
  DoNotInstallOnly,          // the node alone off
};

// Applies a choice of the component menu to a tree node and refreshes the
// page's information labels.
void ApplyComponentMenu(WizardContext& ctx, Page& page, Control& tree, Control::NodeId node,
                        ComponentMenuChoice choice);

}  // namespace qm::ui
