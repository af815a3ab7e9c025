// Software identification tags: the document, its escaping and encoding, the file
// name a title gives, and writing and removing the two files over plain data.
#include "system/software_tags.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "script/script_loader.h"
#include "script_text.h"

namespace qm {
namespace {

// Keeps the tag file system in memory. Folders are held as a set, files as a map from path to
// content, writes are logged in order, and removed folders are logged in order.
class FakeFiles : public SoftwareTagFiles {
 public:
  bool EnsureFolder(const std::string& folder) override {
    // Refusing one chosen folder lets a test see what happens when the data folder can't be made.
    if (folder == unmakeable) return false;
    folders.insert(folder);
    return true;
  }
  bool FolderExists(const std::string& folder) override { return folders.count(folder) != 0; }
  bool WriteTagFile(const std::string& path, const std::string& data) override {
    files[path] = data;
    order.push_back(path);
    return true;
  }
  // Erasing a path that is not stored changes nothing.
  void DeleteTagFile(const std::string& path) override { files.erase(path); }
  void RemoveEmptyFolder(const std::string& folder) override {
    // A folder counts as empty when no stored file path begins with it; rfind at position 0 is a
    // prefix test.
    for (const auto& [path, data] : files)
      if (path.rfind(folder, 0) == 0) return;
    // Only folders that were actually emptied and removed are logged, so removed shows exactly
    // which folders went.
    folders.erase(folder);
    removed.push_back(folder);
  }
  // Code page 1252's "é" (0xE9) as UTF-8; everything else as it is.
  std::string ToUtf8(std::string_view ansi) override {
    std::string out;
    for (char c : ansi) out += c == '\xE9' ? std::string("\xC3\xA9") : std::string(1, c);
    return out;
  }

  // Each folder made is added here, and each emptied folder is removed.
  std::set<std::string> folders;
  std::map<std::string, std::string> files;
  // The order of writes shows which copy of the tag was written first.
  std::vector<std::string> order;
  std::vector<std::string> removed;
  // This is the one folder EnsureFolder refuses; a test sets it before writing.
  std::string unmakeable;
};

// The fields are registration identifier, title, version, company and entitlement flag, in that
// order.
SoftwareTagValues Values() { return {"regid.2010-04.com.example", "Demo", "2.5", "Example Ltd", false}; }

TEST(SoftwareTagsTest, Document) {
  FakeFiles files;
  // The converter is passed in, so the document uses the fake's code page conversion.
  std::string document =
      SoftwareTagDocument(Values(), [&](std::string_view text) { return files.ToUtf8(text); });
  // Version 2.5 fills major and minor, and the missing build and review parts become 0. The title
  // serves as the unique identifier, and the company and identifier repeat for creator, licensor
  // and tag creator. Every line ends in CR LF.
  EXPECT_EQ(document,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<swid:software_identification_tag xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
            "xmlns:swid=\"http://standards.iso.org/iso/19770/-2/2008/schema.xsd\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"http://standards.iso.org/iso/19770/-2/2008/schema.xsd "
            "software_identification_tag.xsd\">\r\n"
            "  <swid:entitlement_required_indicator>false</swid:entitlement_required_indicator>\r\n"
            "  <swid:product_title>Demo</swid:product_title>\r\n"
            "  <swid:product_version>\r\n"
            "    <swid:name>2.5</swid:name>\r\n"
            "    <swid:numeric>\r\n"
            "      <swid:major>2</swid:major>\r\n"
            "      <swid:minor>5</swid:minor>\r\n"
            "      <swid:build>0</swid:build>\r\n"
            "      <swid:review>0</swid:review>\r\n"
            "    </swid:numeric>\r\n"
            "  </swid:product_version>\r\n"
            "  <swid:software_creator>\r\n"
            "    <swid:name>Example Ltd</swid:name>\r\n"
            "    <swid:regid>regid.2010-04.com.example</swid:regid>\r\n"
            "  </swid:software_creator>\r\n"
            "  <swid:software_licensor>\r\n"
            "    <swid:name>Example Ltd</swid:name>\r\n"
            "    <swid:regid>regid.2010-04.com.example</swid:regid>\r\n"
            "  </swid:software_licensor>\r\n"
            "  <swid:software_id>\r\n"
            "    <swid:unique_id>Demo</swid:unique_id>\r\n"
            "    <swid:tag_creator_regid>regid.2010-04.com.example</swid:tag_creator_regid>\r\n"
            "  </swid:software_id>\r\n"
            "  <swid:tag_creator>\r\n"
            "    <swid:name>Example Ltd</swid:name>\r\n"
            "    <swid:regid>regid.2010-04.com.example</swid:regid>\r\n"
            "  </swid:tag_creator>\r\n"
            "</swid:software_identification_tag>\r\n");
}

TEST(SoftwareTagsTest, ValuesAreEscapedAndEncoded) {
  FakeFiles files;
  SoftwareTagValues values = Values();
  values.title = "Caf\xE9 <Pro> & \"Co\"'s";
  // Markup in the company is escaped, so it can't close the name element early and add one of its
  // own.
  values.company = "A&B</swid:name><evil/>";
  // The non-numeric "x" becomes 0 and the fifth part is dropped, giving 7, 1, 0 and 9.
  values.version = "7.1.x.9.3";
  values.entitlementRequired = true;
  std::string document = SoftwareTagDocument(values, [&](std::string_view text) { return files.ToUtf8(text); });
  EXPECT_NE(document.find("<swid:product_title>Caf\xC3\xA9 &lt;Pro&gt; &amp; &quot;Co&quot;&apos;s</swid:product_title>"),
            std::string::npos);
  EXPECT_NE(document.find("<swid:name>A&amp;B&lt;/swid:name&gt;&lt;evil/&gt;</swid:name>"), std::string::npos);
  // No unescaped element appears anywhere in the document.
  EXPECT_EQ(document.find("<evil/>"), std::string::npos);
  EXPECT_NE(document.find("<swid:entitlement_required_indicator>true<"), std::string::npos);
  for (const char* part : {"<swid:major>7<", "<swid:minor>1<", "<swid:build>0<", "<swid:review>9<"})
    EXPECT_NE(document.find(part), std::string::npos) << part;
}

TEST(SoftwareTagsTest, TitleCannotMoveTheFile) {
  struct Case {
    const char* title;
    const char* name;
  } cases[] = {
      {"Demo", "r_Demo.swidtag"},
      {"..\\..\\Windows\\evil", "r_.._.._Windows_evil.swidtag"},
      {"a/b:c*d?e\"f<g>h|i", "r_a_b_c_d_e_f_g_h_i.swidtag"},
      {"tab\there", "r_tab_here.swidtag"},
  };
  // The file name is the identifier, an underscore, the title and ".swidtag". Slashes,
  // backslashes, the characters barred from Windows file names and control characters all become
  // underscores, while dots stay, so ".." has no separator left to act on.
  for (const Case& c : cases) {
    SoftwareTagValues values{"r", c.title, "1", "C", false};
    EXPECT_EQ(SoftwareTagFileName(values), c.name) << c.title;
  }
}

TEST(SoftwareTagsTest, Folders) {
  // The install path gains a trailing backslash, and the data folder is the data path, the
  // identifier and a backslash.
  SoftwareTagFolders folders = SoftwareTagFoldersOf("C:\\Program Files\\Demo", "C:\\ProgramData", "regid.x");
  EXPECT_EQ(folders.installFolder, "C:\\Program Files\\Demo\\");
  EXPECT_EQ(folders.dataFolder, "C:\\ProgramData\\regid.x\\");
  // An identifier that is "..", holds a separator or a colon, or is empty yields no data folder,
  // so the folder can't fall outside the data path.
  for (const char* id : {"..", "a\\b", "a/b", "C:x", ""})
    EXPECT_EQ(SoftwareTagFoldersOf("C:\\T", "C:\\ProgramData", id).dataFolder, "") << id;
  // No install path gives no install folder.
  EXPECT_EQ(SoftwareTagFoldersOf("", "C:\\ProgramData", "r").installFolder, "");
}

TEST(SoftwareTagsTest, WriteAndRemove) {
  FakeFiles files;
  SoftwareTagValues values = Values();
  SoftwareTagFolders folders{"C:\\App\\", "C:\\Data\\regid.2010-04.com.example\\"};
  WriteSoftwareTags(values, folders, files);
  std::string name = "regid.2010-04.com.example_Demo.swidtag";
  // The install copy is written before the data copy, and both hold the same document.
  EXPECT_EQ(files.order, (std::vector<std::string>{"C:\\App\\" + name, folders.dataFolder + name}));
  EXPECT_EQ(files.files["C:\\App\\" + name], files.files[folders.dataFolder + name]);

  // A product file in the install folder keeps that folder from being removed, so only the emptied
  // data folder appears in removed.
  files.files["C:\\App\\program.exe"] = "keep";
  RemoveSoftwareTags(values, folders, files);
  EXPECT_EQ(files.files.size(), 1u) << "only the tags go";
  EXPECT_EQ(files.removed, (std::vector<std::string>{folders.dataFolder})) << "the install folder is not empty";
}

TEST(SoftwareTagsTest, NothingWithoutIdentifierOrFolders) {
  FakeFiles files;
  SoftwareTagValues values = Values();
  // Without an identifier nothing is written.
  values.registrationId.clear();
  WriteSoftwareTags(values, {"C:\\App\\", "C:\\Data\\r\\"}, files);
  EXPECT_TRUE(files.files.empty());
  // An empty data folder also stops the install copy from being written.
  WriteSoftwareTags(Values(), {"C:\\App\\", ""}, files);
  EXPECT_TRUE(files.files.empty());
  // When the data folder can't be made, the install copy is not written either. Since the install
  // copy is normally written first, both folders must be ensured before any write.
  files.unmakeable = "C:\\Data\\r\\";
  WriteSoftwareTags(Values(), {"C:\\App\\", "C:\\Data\\r\\"}, files);
  EXPECT_TRUE(files.files.empty()) << "a tag is never written alone";
}

TEST(SoftwareTagsTest, RegistrationIdentifierFromTheProject) {
  testing::TestScript source;
  // A project without the SWID compiler variable gives an empty identifier.
  EXPECT_EQ(SoftwareTagRegistrationId(ParseScript(source.Text())), "");
  source.compilerVariables = {"SWID", "regid.2012-01.org.demo"};
  EXPECT_EQ(SoftwareTagRegistrationId(ParseScript(source.Text())), "regid.2012-01.org.demo");
  TVariableManager vars;
  vars.SetVariable("TITLE", "T", "test");
  // "-1" reads as true for the entitlement flag.
  vars.SetVariable("SWID_ENTITLEMENT", "-1", "test");
  // The title comes from the TITLE variable, while the identifier is passed in.
  SoftwareTagValues values = SoftwareTagValuesOf(vars, "r");
  EXPECT_EQ(values.title, "T");
  EXPECT_TRUE(values.entitlementRequired);
}

}  // namespace
}  // namespace qm
