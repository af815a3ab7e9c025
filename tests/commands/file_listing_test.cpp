/*
 * Tests ListFiles and FileListText on trees built in a FakeFilePlatform. ListFiles fills a vector
 * of ListedEntry and returns false when an observer stops it. The cases cover the order of entries
 * with and without recursion and folders, links that are listed but not entered, the depth limit
 * on a loop the platform does not mark as a link, observer callbacks, and the quoting of list
 * text.
 */
#include "commands/file_listing.h"

#include <gtest/gtest.h>

#include "commands/find_all_files.h"
#include "fake_file_platform.h"

namespace qm {
namespace {

using testing::FakeFilePlatform;

// C:\data holds a sub-folder two levels deep, files of two kinds, a link out of the
// tree and a link back to the folder itself.
void MakeTree(FakeFilePlatform& fs) {
  fs.AddFolder("C:\\data");
  fs.AddFolder("C:\\data\\sub1");
  fs.AddFile("C:\\data\\a b.txt");
  fs.AddFile("C:\\data\\c.txt");
  fs.AddFile("C:\\data\\d.log");
  fs.AddLink("C:\\data\\link", "C:\\outside");
  fs.AddLink("C:\\data\\loop", "C:\\data");
  fs.AddFile("C:\\data\\sub1\\x.txt");
  fs.AddFolder("C:\\data\\sub1\\deep");
  fs.AddFile("C:\\data\\sub1\\deep\\y.txt");
  fs.AddFolder("C:\\outside");
  fs.AddFile("C:\\outside\\secret.txt");
}

std::vector<std::string> Paths(const std::vector<ListedEntry>& entries) {
  std::vector<std::string> paths;
  for (const ListedEntry& entry : entries) paths.push_back(entry.path);
  return paths;
}

TEST(FileListingTest, ContentsBeforeTheirFolderAndFilesAfterSubFolders) {
  struct Case {
    bool recurse, folders;
    std::vector<std::string> expected;
  };
  // Folder entries appear whatever the *.txt pattern says, and d.log never does. When recursing, a
  // sub-folder's contents come before its own entry, and a folder's files come after its
  // sub-folders.
  const Case cases[] = {
      {false, false, {"C:\\data\\a b.txt", "C:\\data\\c.txt"}},
      {false, true,
       {"C:\\data\\sub1", "C:\\data\\link", "C:\\data\\loop", "C:\\data\\a b.txt", "C:\\data\\c.txt"}},
      {true, false,
       {"C:\\data\\sub1\\deep\\y.txt", "C:\\data\\sub1\\x.txt", "C:\\data\\a b.txt", "C:\\data\\c.txt"}},
      {true, true,
       {"C:\\data\\sub1\\deep\\y.txt", "C:\\data\\sub1\\deep", "C:\\data\\sub1\\x.txt", "C:\\data\\sub1",
        "C:\\data\\link", "C:\\data\\loop", "C:\\data\\a b.txt", "C:\\data\\c.txt"}},
  };
  for (const Case& c : cases) {
    FakeFilePlatform fs;
    MakeTree(fs);
    std::vector<ListedEntry> entries;
    EXPECT_TRUE(ListFiles(fs, "C:\\data\\*.txt", c.recurse, c.folders, entries));
    EXPECT_EQ(Paths(entries), c.expected) << "recurse " << c.recurse << ", folders " << c.folders;
  }
}

TEST(FileListingTest, LinksAreListedButNeverEntered) {
  FakeFilePlatform fs;
  MakeTree(fs);
  std::vector<ListedEntry> entries;
  ListFiles(fs, "C:\\data\\*.*", true, true, entries);
  // fs.listed holds every folder ListFiles enumerated, so a link or loop appearing there would
  // mean it was entered.
  for (const std::string& folder : fs.listed) {
    EXPECT_EQ(folder.find("link"), std::string::npos) << "entered " << folder;
    EXPECT_EQ(folder.find("loop"), std::string::npos) << "entered " << folder;
  }
  auto link = std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.path == "C:\\data\\link"; });
  ASSERT_NE(link, entries.end());
  EXPECT_TRUE(link->folder && link->link);
}

TEST(FileListingTest, AnUnmarkedLoopEndsAtTheDepthLimit) {
  FakeFilePlatform fs;
  fs.AddFolder("C:\\l");
  // Because the link is not marked, ListFiles enters it, and only kMaxListingDepth stops the
  // descent. That gives kMaxListingDepth + 1 entries.
  fs.AddLink("C:\\l\\again", "C:\\l").unmarkedLink = true;
  std::vector<ListedEntry> entries;
  EXPECT_TRUE(ListFiles(fs, "C:\\l\\*.*", true, true, entries));
  EXPECT_EQ(entries.size(), static_cast<size_t>(kMaxListingDepth) + 1);
}

TEST(FileListingTest, AnObserverSeesFoldersAndFilesAndCanStop) {
  struct Recorder : ListingObserver {
    int folders = 0;
    std::vector<std::string> files;
    size_t stopAfterFiles = 100;
    // Stop is polled during the walk. With stopAfterFiles 2, ListFiles returns false holding just
    // the two files found.
    bool Stop() override { return files.size() >= stopAfterFiles; }
    void EnteredFolder() override { ++folders; }
    void FoundFile(const std::string& path) override { files.push_back(path); }
  };
  FakeFilePlatform fs;
  MakeTree(fs);
  Recorder all;
  std::vector<ListedEntry> entries;
  EXPECT_TRUE(ListFiles(fs, "C:\\data\\*.txt", true, false, entries, &all));
  EXPECT_EQ(all.folders, 3);  // data, sub1, deep
  // FoundFile sees the same paths, in the same order, as the result vector.
  EXPECT_EQ(all.files, Paths(entries));

  Recorder stopping;
  stopping.stopAfterFiles = 2;
  entries.clear();
  EXPECT_FALSE(ListFiles(fs, "C:\\data\\*.txt", true, false, entries, &stopping));
  EXPECT_EQ(entries.size(), 2u);
}

TEST(FileListingTest, ListTextQuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(FileListText({}), "");
  EXPECT_EQ(FileListText({"C:\\data\\a b.txt", "C:\\data\\c.txt"}), "\"C:\\data\\a b.txt\"|C:\\data\\c.txt");
  // Paths with a quote, pipe or tab are quoted, with an inner quote doubled. A single high byte
  // such as \xE9 is not quoted.
  EXPECT_EQ(FileListText({"C:\\q\"uote.txt", "C:\\p|ipe", "C:\\tab\tname", "C:\\caf\xE9.txt"}),
            "\"C:\\q\"\"uote.txt\"|\"C:\\p|ipe\"|\"C:\\tab\tname\"|C:\\caf\xE9.txt");
}

}  // namespace
}  // namespace qm
