// The nodes a tree view's design holds. The form library streams them as one
// binary property: "Items.NodeData" (UTF-16 texts, led by a format version
// byte) or, in older designs, "Items.Data" (ANSI texts, no version):
//
//   stream  := [version:u8] roots:i32 node{roots}
//   node    := size:i32 record[size]              record = header + text
//   header  := image, selected, state, overlay : i32 each, then
//              Items.Data     data:i32 count:i32 length:u8              (text: ANSI bytes)
//              version 1      data:i32 count:i32 length:u8              (text: UTF-16 units)
//              version 3      data:i64 count:i32 enabled:u8 length:u8   (text: UTF-16 units)
//   node{count} follow each record: its children, depth first.
//
// A stream that does not add up (a record whose size does not match its text,
// a count beyond the data, a version not listed) yields no nodes at all: a
// tree shows either what the design holds or nothing.
#pragma once

#include <string>
#include <vector>

#include "ui/forms/form_tree.h"

namespace qm::forms {

struct TreeNode {
  std::string text;  // ANSI
  int image_index = -1;
  int selected_index = -1;
  std::vector<TreeNode> children;

  bool operator==(const TreeNode&) const = default;
};

// Nested deeper than this, a stream is refused (real trees are shallow; the
// bound keeps the nodes' own recursion short).
inline constexpr int kMaxTreeDepth = 64;

// The nodes of a tree view object of a design; empty when it holds none.
std::vector<TreeNode> read_tree_nodes(const Object& tree);

// The two streams by themselves.
std::vector<TreeNode> decode_node_data(const std::vector<std::uint8_t>& data);  // Items.NodeData
std::vector<TreeNode> decode_legacy_tree_data(const std::vector<std::uint8_t>& data);  // Items.Data

}  // namespace qm::forms
