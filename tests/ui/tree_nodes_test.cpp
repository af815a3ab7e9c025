// The nodes a tree view's design holds, in the stream flavours the form
// library writes, and streams that do not add up.
#include "ui/forms/tree_nodes.h"

#include <gtest/gtest.h>

#include "form_test_support.h"
#include "ui/forms/form_reader.h"

namespace qm::forms {
namespace {

using test::Bytes;

// A node as a test writes it: text and children.
struct Spec {
  std::string text;
  std::vector<Spec> children;
};

enum class Flavour { Legacy, Version1, Version3 };

// Writes one node record the way the flavour lays it out.
void WriteNode(Bytes& out, const Spec& node, Flavour flavour, int image) {
  Bytes record;
  record.le32(image).le32(image).le32(0xFFFFFFFF).le32(0xFFFFFFFF);
  record.le32(0);  // data
  if (flavour == Flavour::Version3) record.le32(0);  // its upper half
  record.le32(static_cast<std::uint32_t>(node.children.size()));
  if (flavour == Flavour::Version3) record.u8(1);  // enabled
  record.u8(static_cast<std::uint8_t>(node.text.size()));
  for (char c : node.text) {
    record.u8(static_cast<std::uint8_t>(c));
    if (flavour != Flavour::Legacy) record.u8(0);
  }
  const std::string bytes = record;
  out.le32(static_cast<std::uint32_t>(bytes.size())).raw(bytes);
  for (const Spec& child : node.children) WriteNode(out, child, flavour, image + 1);
}

std::vector<std::uint8_t> Stream(const std::vector<Spec>& roots, Flavour flavour) {
  Bytes out;
  if (flavour == Flavour::Version1) out.u8(1);
  if (flavour == Flavour::Version3) out.u8(3);
  out.le32(static_cast<std::uint32_t>(roots.size()));
  for (const Spec& root : roots) WriteNode(out, root, flavour, 0);
  const std::string data = out;
  return {data.begin(), data.end()};
}

std::string Outline(const std::vector<TreeNode>& nodes) {
  std::string out;
  for (const TreeNode& node : nodes) {
    out += node.text;
    if (!node.children.empty()) out += "(" + Outline(node.children) + ")";
    out += ";";
  }
  return out;
}

std::vector<TreeNode> DecodeAny(const std::vector<std::uint8_t>& data, Flavour flavour) {
  return flavour == Flavour::Legacy ? decode_legacy_tree_data(data) : decode_node_data(data);
}

const std::vector<Spec> kTree = {
    {"Program", {{"Help", {}}, {"Samples", {{"C", {}}, {"Pascal", {}}}}}},
    {"", {}},
    {"Tools $VERSION$", {}},
};

TEST(TreeNodes, EveryFlavourReadsTheSameTree) {
  test::ScopedWideToAnsi latin1(&latin1_from_wide);
  for (Flavour flavour : {Flavour::Legacy, Flavour::Version1, Flavour::Version3}) {
    SCOPED_TRACE(static_cast<int>(flavour));
    const std::vector<TreeNode> nodes = DecodeAny(Stream(kTree, flavour), flavour);
    EXPECT_EQ(Outline(nodes), "Program(Help;Samples(C;Pascal;););;Tools $VERSION$;");
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].children[1].image_index, 1);
  }
}

TEST(TreeNodes, StreamsThatDoNotAddUpGiveNoNodes) {
  const std::vector<std::uint8_t> good = Stream(kTree, Flavour::Version3);
  auto changed = [&](auto change) {
    std::vector<std::uint8_t> data = good;
    change(data);
    return data;
  };
  const struct {
    const char* what;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"unknown version", changed([](auto& d) { d[0] = 2; })},
      {"truncated", changed([](auto& d) { d.resize(d.size() - 3); })},
      {"trailing bytes", changed([](auto& d) { d.push_back(0); })},
      {"more roots than written", changed([](auto& d) { d[1] = 4; })},
      {"negative root count", changed([](auto& d) { d[4] = 0x80; })},
      {"record size beyond the data", changed([](auto& d) { d[8] = 0x7F; })},
      {"text length beyond its record", changed([](auto& d) { d[5 + 4 + 29] = 200; })},
  };
  for (const auto& c : cases) EXPECT_TRUE(decode_node_data(c.data).empty()) << c.what;

  // Nested deeper than the bound.
  Spec deep{"leaf", {}};
  for (int i = 0; i < kMaxTreeDepth; ++i) deep = Spec{"level", {deep}};
  EXPECT_TRUE(decode_node_data(Stream({deep}, Flavour::Version3)).empty());
}

TEST(TreeNodes, ReadFromADesign) {
  test::ScopedWideToAnsi latin1(&latin1_from_wide);
  std::string hex;
  for (std::uint8_t b : Stream(kTree, Flavour::Version3)) {
    static const char* kDigits = "0123456789ABCDEF";
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  const Object root = read_form_text("object Page: TPage\n  object Tree: TTreeView\n    Items.NodeData = {" + hex +
                                     "}\n  end\n  object Other: TTreeView\n  end\nend\n");
  EXPECT_EQ(Outline(read_tree_nodes(*root.find_object("Tree"))), "Program(Help;Samples(C;Pascal;););;Tools $VERSION$;");
  EXPECT_TRUE(read_tree_nodes(*root.find_object("Other")).empty()) << "a tree without nodes";
}

}  // namespace
}  // namespace qm::forms
