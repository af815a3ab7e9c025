/*
 * Implements the property bag of a control, plus plain list and tree storage that derived window
 * classes may override. Properties live in a case-insensitive map of texts. Get adds Name and the
 * defaults for Tag, Hint, Enabled and Visible, and Flag and Number parse through Get, so a derived
 * Get reaches them too. Lists are stored as the Items text joined with CR LF, with check marks
 * under "Checked[i]" keys. Tree nodes sit in a vector whose index plus one is the node id.
 */
#include "ui/model/control.h"

#include <algorithm>

namespace qm::ui {

namespace {

constexpr std::string_view kItems = "Items";

std::vector<std::string> SplitItems(std::string_view text) {
  std::vector<std::string> lines = SplitLines(text);
  return lines;
}

std::string JoinItems(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // The separator goes only between items, so an empty list stores the empty text and a single
    // item has no line break.
    if (i) text += "\r\n";
    text += items[i];
  }
  return text;
}

// Index 3 gives the key "Checked[3]".
std::string CheckKey(std::size_t index) { return "Checked[" + std::to_string(index) + "]"; }

}  // namespace

// Compares byte by byte after folding ASCII case; when one text is a prefix of the other the
// shorter sorts first, so "Tag" < "tagx".
bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char x = FoldAscii(a[i]), y = FoldAscii(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

const char* EditorBool(bool value) { return value ? "True" : "False"; }

// value is written only on success and left untouched otherwise.
bool ParseEditorBool(std::string_view text, bool& value) {
  if (EqualsNoCase(text, "True")) {
    value = true;
    return true;
  }
  if (EqualsNoCase(text, "False")) {
    value = false;
    return true;
  }
  return false;
}

bool ClassIsA(std::string_view cls, std::string_view ancestor) {
  if (EqualsNoCase(cls, ancestor)) return true;
  // The ancestries the binding table relies on; every other registered class
  // has only its own rows.
  static constexpr std::pair<std::string_view, std::string_view> kAncestry[] = {
      {"TBitBtn", "TButton"},
      {"TAeroButton", "TButton"},
      {"TPTShellList", "TListView"},
  };
  // Only the listed direct pairs count; ancestry is not chained beyond them.
  for (const auto& [child, parent] : kAncestry)
    if (EqualsNoCase(cls, child) && EqualsNoCase(ancestor, parent)) return true;
  return false;
}

Control::Control(std::string className, std::string name) : class_(std::move(className)), name_(std::move(name)) {}

Control::~Control() = default;

// Stores a plain pointer; the default destructor deletes nothing, so the child's owner must keep
// it alive. A previous parent's list is not updated.
void Control::AdoptChild(Control& child) {
  child.parent_ = this;
  children_.push_back(&child);
}

// Goes through Number, so a missing or non-numeric Tag gives 0.
std::int64_t Control::Tag() { return Number("Tag", 0); }

std::string Control::Hint() { return Text("Hint"); }

PropertyRead Control::Get(std::string_view property) {
  if (EqualsNoCase(property, "Name")) return PropertyRead::Of(name_);
  // A stored value always wins; the defaults below apply only to names absent from the bag.
  auto it = bag_.find(property);
  if (it == bag_.end()) {
    // Properties every control has, with the form library's defaults.
    if (EqualsNoCase(property, "Tag")) return PropertyRead::Of("0");
    if (EqualsNoCase(property, "Hint")) return PropertyRead::Of("");
    if (EqualsNoCase(property, "Enabled") || EqualsNoCase(property, "Visible")) return PropertyRead::Of("True");
    return PropertyRead::None();
  }
  return PropertyRead::Of(it->second);
}

bool Control::Set(std::string_view property, std::string_view value) {
  // Every other name is stored, replacing any earlier value under any letter case of the same
  // name.
  if (EqualsNoCase(property, "Name")) return false;  // the identity of a control never changes
  bag_[std::string(property)] = std::string(value);
  return true;
}

bool Control::Flag(std::string_view property, bool fallback) {
  PropertyRead read = Get(property);
  bool value = fallback;
  // A text other than True or False, such as "1", yields the fallback.
  if (read.ok() && ParseEditorBool(read.text, value)) return value;
  return fallback;
}

std::int64_t Control::Number(std::string_view property, std::int64_t fallback) {
  PropertyRead read = Get(property);
  if (!read.ok()) return fallback;
  return ParseInt64(read.text).value_or(fallback);
}

// Looks only at the bag, not at Get's defaults or a derived class's live value.
bool Control::HasStored(std::string_view property) const { return bag_.find(property) != bag_.end(); }

std::string Control::Stored(std::string_view property) const {
  auto it = bag_.find(property);
  return it == bag_.end() ? std::string() : it->second;
}

void Control::Store(std::string_view property, std::string_view value) {
  bag_[std::string(property)] = std::string(value);
}

// The base only records the path and reports success; it loads nothing.
bool Control::LoadFromFile(const std::string& path) {
  Store("CurrentFile", path);
  return true;
}

// --- Lists ------------------------------------------------------------------------

std::vector<std::string> Control::Items() { return SplitItems(Stored(kItems)); }

void Control::SetItems(const std::vector<std::string>& items) {
  Store(kItems, JoinItems(items));
  // Old check marks are erased because their indices need not match the new items.
  for (auto it = bag_.begin(); it != bag_.end();) {
    if (StartsWithNoCase(it->first, "Checked["))
      it = bag_.erase(it);
    else
      ++it;
  }
}

bool Control::ItemSelected(std::size_t index) {
  std::int64_t selected = Number("ItemIndex", -1);
  // An ItemIndex of -1, or none at all, means no item is selected.
  return selected >= 0 && static_cast<std::size_t>(selected) == index;
}

// Only the exact text "True", as SetItemChecked writes it, counts; a missing key is unchecked.
bool Control::ItemChecked(std::size_t index) { return Stored(CheckKey(index)) == "True"; }

void Control::SetItemChecked(std::size_t index, bool checked) { Store(CheckKey(index), EditorBool(checked)); }

// --- Trees --------------------------------------------------------------------------

void Control::ClearNodes() {
  nodes_.clear();
  selectedNode_ = 0;
}

Control::NodeId Control::AddNode(NodeId parent, const std::string& text, int data) {
  // The parent id is stored as given, without a check.
  nodes_.push_back({parent, text, data, -1});
  // The new size is the new node's id, so the first node gets 1.
  return nodes_.size();
}

std::vector<Control::NodeId> Control::Nodes() {
  std::vector<NodeId> ids;
  for (size_t i = 0; i < nodes_.size(); ++i) ids.push_back(i + 1);
  return ids;
}

// Id 0 and ids past the end are no node and give 0; the same bounds guard every node accessor
// below.
Control::NodeId Control::NodeParent(NodeId node) { return node && node <= nodes_.size() ? nodes_[node - 1].parent : 0; }

std::string Control::NodeText(NodeId node) {
  return node && node <= nodes_.size() ? nodes_[node - 1].text : std::string();
}

void Control::SetNodeText(NodeId node, const std::string& text) {
  if (node && node <= nodes_.size()) nodes_[node - 1].text = text;
}

int Control::NodeData(NodeId node) { return node && node <= nodes_.size() ? nodes_[node - 1].data : 0; }

void Control::SetNodeImage(NodeId node, int image) {
  if (node && node <= nodes_.size()) nodes_[node - 1].image = image;
}

int Control::NodeImage(NodeId node) { return node && node <= nodes_.size() ? nodes_[node - 1].image : -1; }

Control::NodeId Control::SelectedNode() { return selectedNode_; }

// An id past the end clears the selection to 0, as ClearNodes does.
void Control::SelectNode(NodeId node) { selectedNode_ = node <= nodes_.size() ? node : 0; }

}  // namespace qm::ui
