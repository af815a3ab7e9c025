/*
 * Tests the share helpers and the share commands. ShareFolder upper-cases a folder path and drops
 * its trailing backslash, except at a drive root, where the backslash stays or is added.
 * NamesPrinter accepts a name with one comma-separated part after it, and PrinterName cuts that
 * part off. SplitAtBar divides a parameter into a path and a server. The command tests run small
 * scripts through the interpreter over the recording share service, whose calls list shows each
 * call with its server and names in order.
 */
#include "system/shares.h"

#include <gtest/gtest.h>

#include "commands/command_context.h"
#include "system_command_test_support.h"

namespace qm {
namespace {

TEST(SharesTest, ShareFolderNormalisation) {
  struct Case {
    const char* path;
    const char* folder;
  } cases[] = {
      {"c:\\data\\", "C:\\DATA"},
      {"C:\\Data", "C:\\DATA"},
      {"d:", "D:\\"},
      // A drive's root keeps its backslash: "C:" alone is no folder to share.
      {"c:\\", "C:\\"},
      {"\\\\srv\\Exports\\", "\\\\SRV\\EXPORTS"},
      {"C:\\Caf\xe9\\", "C:\\CAF\xc9"},
  };
  // The streamed path names the failing case. In the last case the byte after "Caf" is upper-cased
  // along with the ASCII letters.
  for (const Case& c : cases) EXPECT_EQ(ShareFolder(c.path), c.folder) << c.path;
}

TEST(SharesTest, PrinterPaths) {
  EXPECT_TRUE(NamesPrinter("Office Laser"));
  // A second comma-separated part after the name ("Ne00:") makes the text no printer name,
  // although one part (",winspool") is accepted.
  EXPECT_FALSE(NamesPrinter("Office Laser,winspool,Ne00:"));
  EXPECT_TRUE(NamesPrinter("HP LaserJet,winspool"));
  // Texts holding a backslash, a local folder or a server path, are never printer names.
  EXPECT_FALSE(NamesPrinter("C:\\Data"));
  EXPECT_FALSE(NamesPrinter("\\\\srv\\printer"));
  EXPECT_EQ(PrinterName("HP LaserJet,winspool"), "HP LaserJet");
  EXPECT_EQ(PrinterName("Office Laser"), "Office Laser");
}

TEST(SharesTest, SplitAtTheFirstBar) {
  struct Case {
    const char* text;
    const char* left;
    const char* right;
  } cases[] = {
      {"C:\\Data", "C:\\Data", ""},
      {"C:\\Data|SERVER1", "C:\\Data", "SERVER1"},
      {"a|b|c", "a", "b|c"},
      {"|SRV", "", "SRV"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // Only the first bar splits, so "a|b|c" leaves "b|c" on the right. Text without a bar is all
    // left, and a leading bar gives an empty left side.
    BarSplit split = SplitAtBar(c.text);
    EXPECT_EQ(split.left, c.left) << c.text;
    EXPECT_EQ(split.right, c.right) << c.text;
  }
}

// The fixture inherits RunScript and the recording services from the support header's
// CommandRunner, which registers every command family over its fakes by default.
class ShareCommandsTest : public testing::SystemCommandTest {};

TEST_F(ShareCommandsTest, CreateShareOfAFolderLocallyAndOnAServer) {
  // Text number 2 is replaced only when the parameter text is not empty. The first share's remark
  // comes out as this translation with $TITLE$ expanded, while the second share's empty remark
  // stays empty.
  services.texts = {{2, "Daten von $TITLE$"}};
  // APP holds doubled backslashes, yet the expected folder has single ones and no trailing
  // backslash once ShareFolder has normalised it.
  RunScript({
      {"Set Variable", {"APP", "C:\\\\Apps\\\\"}},
      {"Create Share", {"$APP$Data\\", "AppData", "Data of $TITLE$"}},
      {"Create Share", {"C:\\Data|SERVER1", "Data", ""}},
  });
  ASSERT_EQ(shares.disks.size(), 2u);
  EXPECT_EQ(shares.disks[0], (DiskShare{"AppData", "C:\\APPS\\DATA", "Daten von Demo", 255, -1}));
  EXPECT_EQ(shares.disks[1], (DiskShare{"Data", "C:\\DATA", "", 255, -1}));
  // Each call records its server after the verb: empty for a local share, and SERVER1 taken from
  // the text after the bar.
  std::vector<std::string> calls{"AddDiskShare ", "AddDiskShare SERVER1"};
  EXPECT_EQ(shares.calls, calls);
}

TEST_F(ShareCommandsTest, CreateShareOfAPrinter) {
  // PRN1 comes from after the bar. The printer is shared under its name without ",winspool", the
  // remark is not passed on, and no disk share is made.
  RunScript({{"Create Share", {"Office Laser,winspool|PRN1", "Laser", "ignored"}}});
  std::vector<std::string> calls{"SharePrinter PRN1 Office Laser Laser"};
  EXPECT_EQ(shares.calls, calls);
  EXPECT_TRUE(shares.disks.empty());
}

TEST_F(ShareCommandsTest, DeleteShareByWhatItIs) {
  shares.existing = {{"Data", ShareService::ShareType::Disk}, {"Laser", ShareService::ShareType::Printer}};
  RunScript({
      {"Delete Share", {"Data"}},
      {"Delete Share", {"Laser|PRN1"}},
      {"Delete Share", {"Gone"}},
  });
  // Each name is looked up first and then deleted by the call that matches its type: DeleteShare
  // for a disk, UnsharePrinter for a printer. A name not found ends after FindShare.
  std::vector<std::string> calls{"FindShare  Data",      "DeleteShare  Data", "FindShare PRN1 Laser",
                                 "UnsharePrinter PRN1 Laser", "FindShare  Gone"};
  EXPECT_EQ(shares.calls, calls);
}

}  // namespace
}  // namespace qm
