/*
 * Checks the bootstrap text table. Texts are looked up by 1-based number, so BootstrapText(2) is
 * element 1 of a set. A set published with PublishBootstrapTexts replaces the built-in texts until
 * ResetBootstrapTexts, while BuiltInBootstrapText keeps answering from the built-in table. Readers
 * hold a shared_ptr to a whole set, so publishing never changes a set that is already being read.
 * The fixture resets after every test, so a published set cannot leak into the next one.
 */
#include "texts/bootstrap_texts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qm {
namespace {

class BootstrapTextsTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetBootstrapTexts(); }
};

// Numbers outside the table, such as 0, 127 and -5, give an empty string, and so do some numbers
// inside it, such as 54 and 100.
TEST_F(BootstrapTextsTest, BuiltInTextsByNumber) {
  struct Case {
    int number;
    const char* text;
  } cases[] = {
      {1, "Please install the common controls update from Microsoft before attempting to install this product."},
      {2, "Setup resource not found"},
      {20, "Runtime error in setup script:"},
      {23, "Quillmere Wizard"},
      {38, "&OK"},
      {39, "&Cancel"},
      {54, ""},
      {89, "Select Setup Language"},
      {90, "Please select the language to use during the installation:"},
      {100, ""},  // carried by language tables, used by nothing
      {112, "Unable to play Flash movie"},
      {126, "<no version information>"},
      {0, ""},
      {127, ""},
      {-5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BootstrapText(c.number), c.text) << "text " << c.number;
    EXPECT_EQ(BuiltInBootstrapText(c.number), c.text) << "text " << c.number;
  }
}

TEST_F(BootstrapTextsTest, PublishedTextsReplaceTheCurrentOnesUntilReset) {
  std::shared_ptr<const BootstrapTextSet> before = CurrentBootstrapTexts();
  // Copies the current set, so only the copy's element 1 (text 2) changes.
  BootstrapTextSet german = *before;
  german[1] = "Setup-Ressource nicht gefunden";
  PublishBootstrapTexts(german);
  EXPECT_EQ(BootstrapText(2), "Setup-Ressource nicht gefunden");
  EXPECT_EQ(BuiltInBootstrapText(2), "Setup resource not found");
  // The earlier shared_ptr still holds the built-in set after a new one is published.
  EXPECT_EQ((*before)[1], "Setup resource not found") << "a reader's set never changes under it";
  ResetBootstrapTexts();
  EXPECT_EQ(BootstrapText(2), "Setup resource not found");
}

// Workers read texts while the GUI thread loads a language: every read sees one
// whole set, never a text being replaced (run under the sanitizers, a torn or
// freed string would show).
TEST_F(BootstrapTextsTest, ReadersOnOtherThreadsSeeWholeSets) {
  // Every text in a set starts with that set's letter. A set mixing both letters therefore shows
  // up as elements 6 and 100 with different first characters.
  BootstrapTextSet a, b;
  for (int i = 0; i < kBootstrapTextCount; ++i) {
    a[static_cast<size_t>(i)] = std::string(40, 'a') + std::to_string(i);
    b[static_cast<size_t>(i)] = std::string(40, 'b') + std::to_string(i);
  }
  PublishBootstrapTexts(a);
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r)
    readers.emplace_back([&] {
      while (!stop) {
        std::string one = BootstrapText(7);
        // Text 7 is element 6, so a whole read must equal one of the two published strings.
        if (one != a[6] && one != b[6]) ++torn;
        std::shared_ptr<const BootstrapTextSet> set = CurrentBootstrapTexts();
        if ((*set)[6][0] != (*set)[100][0]) ++torn;
      }
    });
  // Alternates the two sets 2000 times while the readers run, then stops and joins them before
  // counting.
  for (int i = 0; i < 2000; ++i) PublishBootstrapTexts(i % 2 ? a : b);
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace qm
