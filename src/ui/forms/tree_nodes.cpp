#include "ui/forms/tree_nodes.h"

#include <cstdint>
#include <cstring>

#include "ui/forms/wide_text.h"

namespace qm::forms {

namespace {

// Where a record keeps its child count and text length, by stream flavour.
struct Layout {
  std::size_t count_at;
  std::size_t length_at;
  bool wide;
};

constexpr Layout kLegacy{20, 24, false};
constexpr Layout kVersion1{20, 24, true};
constexpr Layout kVersion3{24, 29, true};

class NodeReader {
 public:
  NodeReader(const std::vector<std::uint8_t>& data, std::size_t at, Layout layout)
      : data_(data), at_(at), layout_(layout) {}

  // The nodes, or false when the stream does not add up.
  bool read(std::vector<TreeNode>& roots) {
    std::int32_t count = 0;
    if (!int32(at_, count) || count < 0) return false;
    at_ += 4;
    return nodes(static_cast<std::uint32_t>(count), roots, 1) && at_ == data_.size();
  }

 private:
  bool int32(std::size_t at, std::int32_t& value) const {
    if (at > data_.size() || data_.size() - at < 4) return false;
    std::uint32_t raw = static_cast<std::uint32_t>(data_[at]) | static_cast<std::uint32_t>(data_[at + 1]) << 8 |
                        static_cast<std::uint32_t>(data_[at + 2]) << 16 |
                        static_cast<std::uint32_t>(data_[at + 3]) << 24;
    std::memcpy(&value, &raw, sizeof value);
    return true;
  }

  bool nodes(std::uint32_t count, std::vector<TreeNode>& out, int depth) {
    if (depth > kMaxTreeDepth) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      TreeNode node;
      std::uint32_t children = 0;
      if (!record(node, children)) return false;
      if (!nodes(children, node.children, depth + 1)) return false;
      out.push_back(std::move(node));
    }
    return true;
  }

  bool record(TreeNode& node, std::uint32_t& children) {
    std::int32_t size = 0;
    if (!int32(at_, size) || size < 0) return false;
    std::size_t start = at_ + 4;
    if (start > data_.size() || data_.size() - start < static_cast<std::size_t>(size)) return false;
    std::size_t end = start + static_cast<std::size_t>(size);
    if (static_cast<std::size_t>(size) <= layout_.length_at) return false;
    std::int32_t image = 0, selected = 0, count = 0;
    int32(start, image);
    int32(start + 4, selected);
    int32(start + layout_.count_at, count);
    if (count < 0) return false;
    std::size_t length = data_[start + layout_.length_at];
    std::size_t text_at = start + layout_.length_at + 1;
    if (text_at + length * (layout_.wide ? 2 : 1) != end) return false;
    if (layout_.wide) {
      std::u16string wide;
      for (std::size_t i = 0; i < length; ++i)
        wide += static_cast<char16_t>(data_[text_at + 2 * i] | data_[text_at + 2 * i + 1] << 8);
      node.text = wide_to_ansi(wide);
    } else {
      node.text.assign(reinterpret_cast<const char*>(data_.data()) + text_at, length);
    }
    node.image_index = image;
    node.selected_index = selected;
    children = static_cast<std::uint32_t>(count);
    at_ = end;
    return true;
  }

  const std::vector<std::uint8_t>& data_;
  std::size_t at_;
  Layout layout_;
};

std::vector<TreeNode> decode(const std::vector<std::uint8_t>& data, std::size_t at, Layout layout) {
  std::vector<TreeNode> roots;
  if (!NodeReader(data, at, layout).read(roots)) roots.clear();
  return roots;
}

}  // namespace

std::vector<TreeNode> decode_node_data(const std::vector<std::uint8_t>& data) {
  if (data.empty()) return {};
  switch (data[0]) {
    case 1: return decode(data, 1, kVersion1);
    case 3: return decode(data, 1, kVersion3);
  }
  return {};
}

std::vector<TreeNode> decode_legacy_tree_data(const std::vector<std::uint8_t>& data) {
  return decode(data, 0, kLegacy);
}

std::vector<TreeNode> read_tree_nodes(const Object& tree) {
  if (const Value* value = tree.value_of("Items.NodeData"); value && value->kind == ValueKind::Binary)
    return decode_node_data(value->bytes);
  if (const Value* value = tree.value_of("Items.Data"); value && value->kind == ValueKind::Binary)
    return decode_legacy_tree_data(value->bytes);
  return {};
}

}  // namespace qm::forms
