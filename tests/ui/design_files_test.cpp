// Realistic wizard pages as the authoring tool writes them: they load, the
// binary form of each reads to the same tree, and the values the dialog host
// binds to (Tag, Hint, Caption, event handler names) come out as written.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "form_test_support.h"
#include "ui/forms/control_rules.h"
#include "ui/forms/form_reader.h"
#include "ui/forms/form_writer.h"

namespace qm::forms {
namespace {

using test::Bytes;
using test::data_path;

const char* const kDesigns[] = {"welcome.dfm", "licence.dfm", "components.dfm"};

std::size_t count_objects(const Object& root) {
  std::size_t n = 0;
  root.walk([&](const Object&, int) { ++n; });
  return n;
}

class DesignFilesTest : public ::testing::Test {
 protected:
  test::ScopedWideToAnsi latin1_{&latin1_from_wide};
};

TEST_F(DesignFilesTest, LoadWithTheirControls) {
  const struct {
    const char* file;
    const char* root_class;
    std::size_t objects;
    std::size_t depth;
  } cases[] = {
      {"welcome.dfm", "TWelcomePage", 10, 2},
      {"licence.dfm", "TLicencePage", 8, 1},
      {"components.dfm", "TComponentsPage", 17, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Object root = load_form_file(data_path(c.file));
    EXPECT_EQ(root.class_name, c.root_class);
    EXPECT_EQ(count_objects(root), c.objects);
    int deepest = 0;
    root.walk([&](const Object&, int depth) { deepest = std::max(deepest, depth); });
    EXPECT_EQ(static_cast<std::size_t>(deepest), c.depth);
  }
}

TEST_F(DesignFilesTest, BinaryAndTextFormsGiveTheSameTree) {
  for (const char* file : kDesigns) {
    SCOPED_TRACE(file);
    const Object from_text = load_form_file(data_path(file));
    const std::string binary = write_form_binary(from_text);
    ASSERT_EQ(detect_encoding(binary), DesignEncoding::Binary);
    EXPECT_EQ(read_form(binary), from_text);
    // And back through the text writer, as a second, independent path.
    EXPECT_EQ(read_form(write_form_text(from_text)), from_text);
  }
}

TEST_F(DesignFilesTest, BinaryFileLoadsByItsSignature) {
  const Object from_text = load_form_file(data_path("welcome.dfm"));
  const std::string path = ::testing::TempDir() + "qm_forms_welcome_binary.dfm";
  {
    std::ofstream out(path, std::ios::binary);
    out << write_form_binary(from_text);
  }
  EXPECT_EQ(load_form_file(path), from_text);
  std::remove(path.c_str());
}

TEST_F(DesignFilesTest, WelcomePageValues) {
  const Object root = load_form_file(data_path("welcome.dfm"));
  EXPECT_EQ(root.get_int("ClientWidth"), 495);
  EXPECT_EQ(root.get_ident("OnCreate"), "FormCreate");
  EXPECT_TRUE(root.get_bool("GlassFrame.Enabled"));
  EXPECT_EQ(root.get_int("glassframe.bottom"), 48);
  EXPECT_EQ(*root.value_of("BorderIcons"), Value::of_set({"biSystemMenu", "biMinimize"}));
  EXPECT_EQ(*root.value_of("Font.Style"), Value::of_set({}));

  const Object* label1 = root.find_object("Label1");
  ASSERT_NE(label1, nullptr);
  EXPECT_EQ(label1->get_string("Caption"), "Welcome to the Acme Widgets 'Deluxe' Setup Wizard");
  EXPECT_EQ(*label1->value_of("Font.Style"), Value::of_set({"fsBold"}));
  EXPECT_EQ(label1->get_int("Font.Height"), -16);

  const Object* label2 = root.find_object("Label2");
  ASSERT_NE(label2, nullptr);
  EXPECT_EQ(label2->get_string("Caption"),
            "The wizard will install Acme Widgets on your computer.\r\n\r\n"
            "It is recommended that you close all other applications before continuing.");

  const Object* image = root.find_object("Image1");
  ASSERT_NE(image, nullptr);
  const Value* picture = image->value_of("Picture.Data");
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->kind, ValueKind::Binary);
  ASSERT_EQ(picture->bytes.size(), 82u);
  // An image stores its picture as the graphic's class name, its size, the file.
  EXPECT_EQ(std::string(picture->bytes.begin(), picture->bytes.begin() + 14),
            std::string("\x07TBitmap\x46\0\0\0BM", 14));

  const struct {
    const char* name;
    std::int64_t tag;
    const char* caption;
    bool enabled;
  } buttons[] = {
      {"Button1", 2, "< &Back", false},
      {"Button2", 1, "&Next >", true},
      {"Button3", 3, "Cancel", true},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    const Object* button = root.find_object(b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->class_name, "TButton");
    EXPECT_EQ(button->get_int("Tag"), b.tag);
    EXPECT_EQ(button->get_string("Caption"), b.caption);
    EXPECT_EQ(button->get_bool("Enabled", true), b.enabled);
    EXPECT_EQ(button->get_ident("OnClick"), "Button1Click");
  }
  const Object* glow = root.find_object("GlowLabel1");
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->get_string("Hint"), "WEBSITE");
  EXPECT_EQ(glow->get_int("Tag"), 5);
}

TEST_F(DesignFilesTest, LicencePageValues) {
  const Object root = load_form_file(data_path("licence.dfm"));
  const Object* memo = root.find_object("Memo1");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->get_strings("Lines.Strings"),
            (std::vector<std::string>{
                "END USER LICENCE AGREEMENT",
                "",
                "Please read this agreement carefully. By choosing ?I accept? you agree",
                "to its terms.",
                "\t1. You may install the software on one computer.",
                "2. \xA9 2024 Acme Widgets Ltd. All rights reserved.",
            }));
  EXPECT_TRUE(memo->get_bool("ReadOnly"));
  EXPECT_EQ(memo->get_ident("ScrollBars"), "ssVertical");

  const struct {
    const char* name;
    const char* hint;
    bool checked;
  } radios[] = {
      {"RzRadioButton1", "LICENSE_ACCEPTED", false},
      {"RzRadioButton2", "LICENSE_DECLINED", true},
  };
  for (const auto& r : radios) {
    SCOPED_TRACE(r.name);
    const Object* radio = root.find_object(r.name);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->class_name, "TRzRadioButton");
    EXPECT_EQ(radio->get_string("Hint"), r.hint);
    EXPECT_EQ(radio->get_bool("Checked"), r.checked);
    EXPECT_EQ(radio->get_ident("OnClick"), "RadioButton1Click");
  }
  ASSERT_NE(root.find_object("Button2"), nullptr);
  EXPECT_FALSE(root.find_object("Button2")->get_bool("Enabled", true));

  const std::vector<ControlRule> rules = load_control_rules(data_path("licence.dfm.zyrf"));
  ASSERT_EQ(rules.size(), 3u);
  for (const ControlRule& rule : rules) {
    SCOPED_TRACE(rule.line);
    EXPECT_TRUE(rule.parsed);
    // Every control a rule names is in the design.
    EXPECT_NE(root.find_object(rule.source_control), nullptr);
    EXPECT_NE(root.find_object(rule.target_control), nullptr);
  }
  EXPECT_EQ(rules[1].op, RuleOperator::NotEqual);
  EXPECT_EQ(rules[2].target_value, "Licence Agreement");
}

TEST_F(DesignFilesTest, ComponentPageValues) {
  const Object root = load_form_file(data_path("components.dfm"));
  const Object* tree = root.find_object("treeview1");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->class_name, "TTreeView");
  EXPECT_EQ(tree->get_int("Tag"), 1);
  EXPECT_EQ(tree->get_ident("StateImages"), "Form2.ComponentStates");
  EXPECT_EQ(tree->get_ident("OnMouseUp"), "TreeView1MouseUp");
  const Value* nodes = tree->value_of("Items.NodeData");
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(nodes->kind, ValueKind::Binary);
  EXPECT_EQ(nodes->bytes.size(), 138u);

  // The information labels with their tags, in design order.
  std::vector<std::int64_t> info_tags;
  root.walk([&](const Object& o, int) {
    if (o.class_name == "TStaticText") info_tags.push_back(o.get_int("Tag"));
  });
  EXPECT_EQ(info_tags, (std::vector<std::int64_t>{2, 3, 4, 5, 6}));

  const Object* edit = root.find_object("Edit1");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->get_string("Hint"), "TARGETDIR");
  EXPECT_EQ(edit->get_string("Text"), "C:\\Program Files\\Acme\\Widgets\\");
  EXPECT_EQ(root.find_object("TrackBar1")->get_int("Position"), 25);
  EXPECT_EQ(root.find_object("StaticText2")->get_string("Caption", "unset"), "");
}

TEST(DesignReaderTest, HandAssembledBinaryMatchesItsText) {
  // The same small page written by hand in both encodings.
  const char* text =
      "object Page: TPage\r\n"
      "  Caption = 'Setup'\r\n"
      "  ClientWidth = 495\r\n"
      "  Font.Style = [fsBold]\r\n"
      "  object CheckBox1: TRzCheckBox [1]\r\n"
      "    Hint = 'LICENSE'\r\n"
      "    Checked = False\r\n"
      "    Tag = -1\r\n"
      "    OnClick = CheckBox1Click\r\n"
      "  end\r\n"
      "  object ListBox1: TListBox\r\n"
      "    Items.Strings = (\r\n"
      "      'one'\r\n"
      "      'two')\r\n"
      "    Ratio = 0.5\r\n"
      "    Data = {CAFE}\r\n"
      "  end\r\n"
      "end\r\n";
  const std::string binary = Bytes()
                                 .raw("TPF0")
                                 .str("TPage")
                                 .str("Page")
                                 .str("Caption")
                                 .u8(0x06)
                                 .str("Setup")
                                 .str("ClientWidth")
                                 .u8(0x03)
                                 .le16(495)
                                 .str("Font.Style")
                                 .u8(0x0B)
                                 .str("fsBold")
                                 .end()
                                 .end()
                                 .u8(0xF2)
                                 .u8(0x02)
                                 .u8(1)
                                 .str("TRzCheckBox")
                                 .str("CheckBox1")
                                 .str("Hint")
                                 .u8(0x06)
                                 .str("LICENSE")
                                 .str("Checked")
                                 .u8(0x08)
                                 .str("Tag")
                                 .u8(0x02)
                                 .u8(0xFF)
                                 .str("OnClick")
                                 .u8(0x07)
                                 .str("CheckBox1Click")
                                 .end()
                                 .end()
                                 .str("TListBox")
                                 .str("ListBox1")
                                 .str("Items.Strings")
                                 .u8(0x01)
                                 .u8(0x06)
                                 .str("one")
                                 .u8(0x06)
                                 .str("two")
                                 .end()
                                 .str("Ratio")
                                 .u8(0x05)
                                 .le64(0x8000000000000000ULL)
                                 .le16(0x3FFE)
                                 .str("Data")
                                 .u8(0x0A)
                                 .le32(2)
                                 .u8(0xCA)
                                 .u8(0xFE)
                                 .end()
                                 .end()
                                 .end();
  const Object from_text = read_form(text);
  EXPECT_EQ(read_form(binary), from_text);
  EXPECT_EQ(write_form_binary(from_text), binary);
}

TEST(DesignReaderTest, FileErrorsNameTheFile) {
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {data_path("missing.dfm"), "cannot open the file"},
      {data_path("licence.dfm.zyrf"), "expected 'object', 'inherited' or 'inline'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      load_form_file(c.path);
      ADD_FAILURE() << "loaded";
    } catch (const FormError& e) {
      EXPECT_EQ(e.file(), c.path);
      EXPECT_NE(std::string(e.what()).find("'" + c.path + "'"), std::string::npos) << e.what();
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace qm::forms
