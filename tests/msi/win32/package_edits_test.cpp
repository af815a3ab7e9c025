// The package edits against a real package built by wixl, through the
// platform's msi.dll: properties written through parameter records (quotes,
// line breaks and a property that exists), a new instance's identities, the
// platform and the components' 64-bit bits, the word count, translated texts
// with an apostrophe. Also the properties file's rights.
#include "msi/package_edits_win32.h"

#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <set>

#include "msi/msi_library_win32.h"
#include "msi/package_values.h"
#include "win32/private_file.h"

namespace qm::msi {
namespace {

// A copy of the wixl package for one test.
class PackageEditsTest : public ::testing::Test {
 protected:
  // Fails the test at once if msi.dll did not bind, since every helper below calls through Msi().
  void SetUp() override {
    ASSERT_TRUE(Msi().complete) << "msi.dll is not bound";
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    // The process ID in the name keeps test processes running at the same time from sharing one
    // copy.
    package_ = std::string(temp) + "qm-edits-" + std::to_string(::GetCurrentProcessId()) + ".msi";
    // CopyFile carries the source's attributes over, so they are reset to normal afterwards for a
    // copy that must be written to and deleted.
    ASSERT_TRUE(::CopyFileA("edits.msi", package_.c_str(), FALSE)) << "edits.msi is built by wixl beside the test";
    ::SetFileAttributesA(package_.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  // Deletes the copy so each test starts from a fresh edits.msi.
  void TearDown() override { ::DeleteFileA(package_.c_str()); }

  // Runs SQL on the package with its values as parameters; the first column of
  // every row.
  std::vector<std::string> Query(const std::string& sql, std::vector<std::string> values = {}, bool write = false) {
    const MsiLibrary& msi = Msi();
    MsiHandleOwner db, view, params;
    std::vector<std::string> rows;
    // Direct mode lets writes reach the file. A failure at any step returns the rows gathered so
    // far, which is none.
    if (msi.openDatabase(package_.c_str(), write ? MSIDBOPEN_DIRECT : MSIDBOPEN_READONLY, db.Put()) != 0)
      return rows;
    if (msi.openView(db.get(), sql.c_str(), view.Put()) != 0) return rows;
    if (!values.empty()) {
      // Record fields are numbered from 1, hence i + 1.
      params = MsiHandleOwner(msi.createRecord(static_cast<UINT>(values.size())));
      for (size_t i = 0; i < values.size(); ++i) msi.recordSetString(params.get(), i + 1, values[i].c_str());
    }
    if (msi.viewExecute(view.get(), params.get()) != 0) return rows;
    for (;;) {
      MsiHandleOwner record;
      // The loop ends when fetching fails, which includes running out of rows.
      if (msi.viewFetch(view.get(), record.Put()) != 0) break;
      char text[1024] = {};
      DWORD size = sizeof text;
      // size goes in as the buffer length and comes back as the text's length, which then sizes
      // the row string.
      msi.recordGetString(record.get(), 1, text, &size);
      rows.emplace_back(text, size);
    }
    msi.viewClose(view.get());
    // Without the commit, changes made in direct mode are not kept in the file.
    if (write) msi.databaseCommit(db.get());
    return rows;
  }
  std::string Property(const std::string& name) {
    auto rows = Query("SELECT `Value` FROM `Property` WHERE `Property`=?", {name});
    return rows.empty() ? "<none>" : rows.front();
  }
  // The calls' results are not checked. An integer property comes back through number, and the
  // returned text is whatever the buffer holds.
  std::string Summary(UINT property, INT* number = nullptr) {
    const MsiLibrary& msi = Msi();
    MsiHandleOwner db, summary;
    msi.openDatabase(package_.c_str(), MSIDBOPEN_READONLY, db.Put());
    msi.getSummaryInformation(db.get(), nullptr, 0, summary.Put());
    UINT type = 0;
    INT value = 0;
    FILETIME time{};
    char text[256] = {};
    DWORD size = sizeof text;
    msi.summaryGetProperty(summary.get(), property, &type, &value, &time, text, &size);
    if (number) *number = value;
    return std::string(text, size);
  }
  std::vector<int> Attributes() {
    std::vector<int> attributes;
    // Each Attributes cell is read as text and turned into its number in table order.
    for (const std::string& row : Query("SELECT `Attributes` FROM `Component`")) attributes.push_back(std::stoi(row));
    return attributes;
  }

  std::string package_;
  Win32PackageEditor editor_;
};

TEST_F(PackageEditsTest, PropertiesAreInsertedOrUpdatedWithTheirMarksKept) {
  PropertyEdits edits;
  // The values cover an existing row, one with an apostrophe and a newline marker, and one shaped
  // like SQL.
  edits.assignments = {{"EXISTING", "new", false},
                       {"PH0000001_3", "it's one$NEWLINE$and two", false},
                       {"SQLISH", "x' ; DROP TABLE `Property` --", false}};
  edits.hiddenNames = {"PH0000002_5"};
  // ApplyProperties reports false here, where no new instance is asked for.
  EXPECT_FALSE(editor_.ApplyProperties(package_, edits));
  EXPECT_EQ(Property("EXISTING"), "new");
  EXPECT_EQ(Property("PH0000001_3"), "it$QUOTE$s one\r\nand two");
  // The SQL-shaped text is stored as plain text, its apostrophe marked like any other, because
  // values travel as parameters.
  EXPECT_EQ(Property("SQLISH"), "x$QUOTE$ ; DROP TABLE `Property` --");
  EXPECT_EQ(Property("MsiHiddenProperties"), "PH0000002_5");
  EXPECT_EQ(Property("ProductCode"), "{6A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D}") << "not a new instance";
}

TEST_F(PackageEditsTest, ANewInstanceGetsNewIdentities) {
  std::vector<std::string> before = Query("SELECT `ComponentId` FROM `Component`");
  PropertyEdits edits;
  edits.assignments = {{"MSINTEMP", "C:\\Temp\\", false}};
  // Asks for a new product code, package code and fresh component IDs in one call.
  edits.newInstance = edits.regenerateComponentIds = true;
  edits.productCode = "{11111111-0000-4000-8000-000000000001}";
  edits.revisionCode = "{22222222-0000-4000-8000-000000000002}";
  EXPECT_TRUE(editor_.ApplyProperties(package_, edits));
  std::vector<std::string> after = Query("SELECT `ComponentId` FROM `Component`");
  ASSERT_EQ(after.size(), before.size());
  std::set<std::string> distinct(after.begin(), after.end());
  // A set of the same size shows no two new IDs are equal.
  EXPECT_EQ(distinct.size(), after.size());
  for (const std::string& id : after) {
    // 38 characters is the length of a GUID in braces.
    EXPECT_EQ(id.size(), 38u) << id;
    EXPECT_EQ(std::count(before.begin(), before.end(), id), 0) << id << " was kept";
  }
  EXPECT_EQ(Property("ProductCode"), edits.productCode);
  // The revision code lands in the summary's package code, not in the Property table.
  EXPECT_EQ(Summary(kSummaryPackageCode), edits.revisionCode);
  EXPECT_EQ(Property("MSINTEMP"), "C:\\Temp\\");

  edits.regenerateComponentIds = false;
  // With regeneration off, the second call returns false and the IDs from the first run stay.
  EXPECT_FALSE(editor_.ApplyProperties(package_, edits));
  EXPECT_EQ(Query("SELECT `ComponentId` FROM `Component`"), after) << "regenerated once per run";
}

TEST_F(PackageEditsTest, ThePlatformFollowsTheBitnessMode) {
  // The wixl package starts as Intel with language 1033.
  EXPECT_EQ(Summary(kSummaryTemplate), "Intel;1033");
  // The second component is marked to stay 32-bit. (A fixed statement: this
  // msi.dll faults on an UPDATE whose only parameter is in its WHERE clause.)
  Query("UPDATE `Component` SET `Attributes`=516 WHERE `Component`='Settings'", {}, true);
  // The 516 written above is 512|4, marking Settings. After x64 the first component gains 256, and
  // Settings loses 512 and keeps 4.
  editor_.SetPlatform(package_, "x64");
  EXPECT_EQ(Summary(kSummaryTemplate), "x64;1033");
  EXPECT_EQ(Attributes(), (std::vector<int>{256, 4}));
  editor_.SetPlatform(package_, "x64");
  EXPECT_EQ(Attributes(), (std::vector<int>{256, 4})) << "the platform was already right";
  editor_.SetPlatform(package_, "Win32");
  EXPECT_EQ(Summary(kSummaryTemplate), "Intel;1033");
  // Back on Win32 the 256 bit is cleared and Settings' 4 is untouched.
  EXPECT_EQ(Attributes(), (std::vector<int>{0, 4}));
}

TEST_F(PackageEditsTest, ThePackageNeedsNoElevation) {
  // The word count read back after marking must be 8.
  editor_.MarkNoElevation(package_);
  INT wordCount = -1;
  Summary(kSummaryWordCount, &wordCount);
  EXPECT_EQ(wordCount, 8);
}

TEST_F(PackageEditsTest, TranslatedTextsWithAnApostropheArrive) {
  // A ProgId table with a localizable Description and one row is made first, so the translated
  // description has a row to update.
  Query("CREATE TABLE `ProgId` (`ProgId` CHAR(255) NOT NULL, `ProgId_Parent` CHAR(255), `Class_` CHAR(38), "
        "`Description` CHAR(255) LOCALIZABLE, `Icon_` CHAR(72), `IconIndex` SHORT PRIMARY KEY `ProgId`)",
        {}, true);
  Query("INSERT INTO `ProgId` (`ProgId`, `Description`) VALUES (?, ?)", {"Edits.Document", "Edits document"}, true);
  // Shortcut texts are matched by the directory DH0000004 and the ProgId by its key. Here the
  // apostrophes arrive unchanged, unlike property values, which get $QUOTE$.
  ApplyTranslatedTexts(package_, {{"DH0000004", "L'outil", "Démarre l'outil"}},
                       {{"Edits.Document", "Edits.Document", "Document d'Edits"}});
  EXPECT_EQ(Query("SELECT `Name` FROM `Shortcut` WHERE `Directory_`=?", {"DH0000004"}),
            std::vector<std::string>{"L'outil"});
  EXPECT_EQ(Query("SELECT `Description` FROM `Shortcut` WHERE `Directory_`=?", {"DH0000004"}),
            std::vector<std::string>{"Démarre l'outil"});
  EXPECT_EQ(Query("SELECT `Description` FROM `ProgId` WHERE `ProgId`=?", {"Edits.Document"}),
            std::vector<std::string>{"Document d'Edits"});
}

TEST_F(PackageEditsTest, APackageThatCannotBeOpenedIsLeftAlone) {
  std::string missing = package_ + ".missing";
  PropertyEdits edits;
  edits.assignments = {{"X", "1", false}};
  // Each edit is tried on a path that does not exist, and none of them may create it.
  EXPECT_FALSE(editor_.ApplyProperties(missing, edits));
  editor_.SetPlatform(missing, "x64");
  editor_.MarkNoElevation(missing);
  EXPECT_EQ(::GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The rights are checked on the descriptor the file is created with: this
// Wine keeps no rights of its own on files (it reads them back from the Unix
// mode), so reading them from the file would test Wine.
TEST(PrivateFile, OnlyItsOwnerMayOpenIt) {
  std::string user = win32::CurrentUserSid();
  ASSERT_FALSE(user.empty());
  PSECURITY_DESCRIPTOR sd = nullptr;
  // The descriptor is built from the SDDL text that PrivateFileRights gives for the current user.
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(win32::PrivateFileRights(user).c_str(),
                                                                     SDDL_REVISION_1, &sd, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(dacl, nullptr) << "a missing list would let everyone in";
  EXPECT_EQ(dacl->AceCount, 1) << "one entry: the user";
  void* ace = nullptr;
  ASSERT_TRUE(::GetAce(dacl, 0, &ace));
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  // Masking with FILE_ALL_ACCESS checks that every right in it is granted, whatever extra bits are
  // set.
  EXPECT_EQ(allowed->Mask & FILE_ALL_ACCESS, static_cast<DWORD>(FILE_ALL_ACCESS));
  char* sid = nullptr;
  // SidStart is where the SID begins inside the entry.
  ASSERT_TRUE(::ConvertSidToStringSidA(&allowed->SidStart, &sid));
  EXPECT_EQ(std::string(sid), user);
  ::LocalFree(sid);
  // The protected flag stops entries on the parent folder from reaching the file.
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(sd, &control, &revision);
  EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "nothing inherited";
  ::LocalFree(sd);
}

TEST(PrivateFile, IsCreatedAnewWithItsData) {
  char temp[MAX_PATH];
  ::GetTempPathA(MAX_PATH, temp);
  std::string path = std::string(temp) + "qm-private-" + std::to_string(::GetCurrentProcessId());
  // A file that was there is replaced, not written into.
  ASSERT_TRUE(win32::CreatePrivateFile(path, "an older and longer text than the new one"));
  ASSERT_TRUE(win32::CreatePrivateFile(path, "SourceDir\r\nC:\\\r\n$ex\r\n"));
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A 64-byte buffer holds the whole expected text, so one read suffices.
  char text[64] = {};
  DWORD read = 0;
  ::ReadFile(file, text, sizeof text, &read, nullptr);
  ::CloseHandle(file);
  EXPECT_EQ(std::string(text, read), "SourceDir\r\nC:\\\r\n$ex\r\n");
  ::DeleteFileA(path.c_str());
  // Creating a file in a folder that does not exist fails.
  EXPECT_FALSE(win32::CreatePrivateFile(std::string(temp) + "no-such-folder\\file", "x"));
}

}  // namespace
}  // namespace qm::msi
