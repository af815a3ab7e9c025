#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "form_test_support.h"
#include "ui/forms/form_reader.h"

namespace qm::forms {
namespace {

const char* const kPage =
    "object Page: TPage\n"
    "  Caption = 'Title'\n"
    "  Tag = 7\n"
    "  Visible = True\n"
    "  Color = clBtnFace\n"
    "  Lines.Strings = ('a' 'b' 3 'c')\n"
    "  object Panel1: TPanel\n"
    "    object Edit1: TEdit\n"
    "      Text = 'inner'\n"
    "    end\n"
    "  end\n"
    "  object Edit1: TEdit\n"
    "    Text = 'outer'\n"
    "  end\n"
    "  object TBevel\n"
    "  end\n"
    "end\n";

TEST(FormTreeTest, TypedReadsFallBackOnMissingOrOtherKinds) {
  const Object page = read_form_text(kPage);
  const struct {
    const char* property;
    std::int64_t as_int;
    std::string as_string;
    std::string as_ident;
    bool as_bool;
  } cases[] = {
      // Defaults used below: int -1, string "?", ident "?", bool false.
      {"Caption", -1, "Title", "?", false}, {"CAPTION", -1, "Title", "?", false},
      {"Tag", 7, "?", "?", false},          {"tag", 7, "?", "?", false},
      {"Visible", -1, "?", "?", true},      {"Color", -1, "?", "clBtnFace", false},
      {"Missing", -1, "?", "?", false},     {"Capt", -1, "?", "?", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(page.get_int(c.property, -1), c.as_int);
    EXPECT_EQ(page.get_string(c.property, "?"), c.as_string);
    EXPECT_EQ(page.get_ident(c.property, "?"), c.as_ident);
    EXPECT_EQ(page.get_bool(c.property, false), c.as_bool);
  }
  EXPECT_TRUE(page.get_bool("Missing", true));
  // Only the strings of a list count as its lines.
  EXPECT_EQ(page.get_strings("lines.strings"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(page.get_strings("Caption").empty());
}

TEST(FormTreeTest, FindObjectSearchesDepthFirstInDesignOrder) {
  const Object page = read_form_text(kPage);
  const Object* edit = page.find_object("edit1");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->get_string("Text"), "inner");
  EXPECT_EQ(page.find_object("PAGE"), &page);
  EXPECT_EQ(page.find_object("Nothing"), nullptr);
  // An unnamed object cannot be found by an empty name.
  EXPECT_EQ(page.find_object(""), nullptr);
}

TEST(FormTreeTest, WalkVisitsParentsBeforeChildrenWithDepth) {
  const Object page = read_form_text(kPage);
  std::vector<std::pair<std::string, int>> seen;
  page.walk(
      [&](const Object& o, int depth) { seen.emplace_back(o.class_name + ":" + o.name, depth); });
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                      {"TPage:Page", 0},
                      {"TPanel:Panel1", 1},
                      {"TEdit:Edit1", 2},
                      {"TEdit:Edit1", 1},
                      {"TBevel:", 1},
                  }));
}

}  // namespace
}  // namespace qm::forms
