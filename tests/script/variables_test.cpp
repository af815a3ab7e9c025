#include "script/variables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "script/trace_log.h"

namespace qm {
namespace {

class VariablesTest : public ::testing::Test {
 protected:
  TVariableManager v;
};

TEST_F(VariablesTest, Expand) {
  v.Put("TITLE", "Demo");
  v.Put("A", "$B$");
  v.Put("B", "x");
  v.Put("EMPTY", "");
  v.Put("HALF", "left$");
  v.Put("TAIL", "R");
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"$TITLE$ Setup", "Demo Setup"},
      {"$title$", "Demo"},
      {"cost 5$ or $TITLE$", "cost 5$ or Demo"},  // " or " names nothing; its "$" opens the next
      {"$$", "$$"},
      {"$", "$"},
      {"no dollar", "no dollar"},
      {"$A$", "x"},  // inserted values are scanned again
      {"[$EMPTY$]", "[]"},
      {"$UNKNOWN$ $TITLE$", "$UNKNOWN$ Demo"},
      {"$HALF$TAIL$", "leftR"},  // a reference may close in the text after a value
  };
  for (const Case& c : cases) EXPECT_EQ(v.Expand(c.text), c.expected) << c.text;
}

TEST_F(VariablesTest, OnlyACycleIsCut) {
  // A user typing "$TARGETDIR$\sub" into a field bound to TARGETDIR stores a value
  // that refers to itself: the reference met inside its own expansion stays as
  // written, everything around it expands.
  v.Put("TARGETDIR", "$TARGETDIR$\\sub");
  v.Put("D", "$D$$D$");
  v.Put("P", "[$Q$]");
  v.Put("Q", "($P$)");
  v.Put("TWICE", "$X$-$X$");  // the same name twice side by side is no cycle
  v.Put("X", "x");
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"$TARGETDIR$", "$TARGETDIR$\\sub"},
      {"$D$", "$D$$D$"},
      {"$P$", "[($P$)]"},
      {"$Q$ and $P$", "([$Q$]) and [($P$)]"},
      {"$TWICE$/$TWICE$", "x-x/x-x"},
  };
  for (const Case& c : cases) EXPECT_EQ(v.Expand(c.text), c.expected) << c.text;
  EXPECT_EQ(v.ExpandQuoted("$P$"), "\"[($P$)]\"");
}

TEST_F(VariablesTest, AnyDepthAndCountOfReferencesExpands) {
  // A chain of definitions far deeper than any fixed limit: V0 -> V1 -> ... -> "end".
  const int depth = 2000;
  for (int i = 0; i < depth; ++i) v.Put("V" + std::to_string(i), "<$V" + std::to_string(i + 1) + "$>");
  v.Put("V" + std::to_string(depth), "end");
  // (Compared as booleans: a failure would otherwise print megabytes.)
  EXPECT_TRUE(v.Expand("$V0$") == std::string(depth, '<') + "end" + std::string(depth, '>'));
  // A text with many thousands of references.
  v.Put("X", "x");
  std::string text, expected;
  for (int i = 0; i < 5000; ++i) {
    text += "$X$.";
    expected += "x.";
  }
  EXPECT_TRUE(v.Expand(text) == expected);
  // A doubling chain of 40 definitions: only the size of the output bounds it.
  for (int i = 0; i < 40; ++i) v.Put("W" + std::to_string(i), "$W" + std::to_string(i + 1) + "$$W" + std::to_string(i + 1) + "$");
  v.Put("W40", "w");
  EXPECT_TRUE(v.Expand("$W28$") == std::string(4096, 'w'));
}

TEST_F(VariablesTest, ACutCycleLeavesATraceLine) {
  std::string path = (std::filesystem::temp_directory_path() / "qm_variables_trace.txt").string();
  std::remove(path.c_str());
  Trace().SetFile(path);
  v.Put("SELF", "a$SELF$");
  v.Expand("$SELF$");
  Trace().SetFile("");
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string narrow;
  for (size_t i = 0; i < bytes.size(); i += 2) narrow.push_back(bytes[i]);
  EXPECT_NE(narrow.find("<CyclicVariable>SELF</CyclicVariable>"), std::string::npos) << narrow;
  std::remove(path.c_str());
}

TEST_F(VariablesTest, ExpandQuotedDoublesInnerQuotes) {
  v.Put("NAME", "a\"b");
  v.Put("EVIL", "x\" OR \"1\"=\"1");
  EXPECT_EQ(v.ExpandQuoted("$NAME$ = \"q\""), "\"a\"\"b\" = \"q\"");
  // An injected quote cannot close the string it lands in.
  EXPECT_EQ(v.ExpandQuoted("$EVIL$"), "\"x\"\" OR \"\"1\"\"=\"\"1\"");
  // A value that refers to another is expanded first and quoted once as a whole.
  v.Put("INNER", "$EVIL$");
  EXPECT_EQ(v.ExpandQuoted("$INNER$"), v.ExpandQuoted("$EVIL$"));
  v.Put("TWO", "$NAME$-$NAME$");
  EXPECT_EQ(v.ExpandQuoted("($TWO$)"), "(\"a\"\"b-a\"\"b\")");
}

TEST_F(VariablesTest, ExpandPath) {
  v.Put("SERVER", "\\\\server\\");
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"$SERVER$\\share\\\\dir", "\\\\server\\share\\dir"},
      {"C:\\\\a\\\\\\b", "C:\\a\\\\b"},  // pairs fold left to right without overlap
      {"C:\\a", "C:\\a"},
  };
  for (const Case& c : cases) EXPECT_EQ(v.ExpandPath(c.text), c.expected) << c.text;
}

TEST_F(VariablesTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  v.Put("TargetDir", "1");
  v.Put("TARGETDIR", "2");
  EXPECT_EQ(v.Get("targetdir"), "2");
  EXPECT_EQ(v.Count(), 1u);
  EXPECT_NE(v.Snapshot().find("TargetDir"), std::string::npos);
  v.Put("", "ignored");
  EXPECT_EQ(v.Count(), 1u);
  v.Remove("TARGETDIR");
  EXPECT_FALSE(v.Exists("TargetDir"));
}

TEST_F(VariablesTest, OwnReferenceStoresEmpty) {
  v.SetVariable("X", "$x$", "Set Variable Action");  // new variable: rule A
  EXPECT_TRUE(v.Exists("X"));
  EXPECT_EQ(v.Get("X"), "");
  v.Put("X", "old");
  v.SetVariable("X", "$X$", "Set Variable Action");  // existing: rule B
  EXPECT_EQ(v.Get("X"), "");
  v.DefineVariable("Y", "$Y$", tag::kInitialization);
  EXPECT_EQ(v.Get("Y"), "");
}

TEST_F(VariablesTest, CommandLineValuesAreProtectedInSilentModeOnly) {
  v.SetCommandLineAssignments({{"PREFIX", "C:\\App"}, {"OTHER", "PREFIX"}});
  v.ApplyCommandLineAssignments();
  EXPECT_EQ(v.Get("PREFIX"), "C:\\App");

  v.SetSilent(true);
  v.SetVariable("prefix", "D:\\Other", "Set Variable Action");
  EXPECT_EQ(v.Get("PREFIX"), "C:\\App");
  v.DefineVariable("PREFIX", "D:\\Other", tag::kInitialization);  // rule A goes through rule B
  EXPECT_EQ(v.Get("PREFIX"), "C:\\App");
  v.SetVariable("PREFIX", "E:\\Forced", tag::kCommandLine);
  EXPECT_EQ(v.Get("PREFIX"), "E:\\Forced");
  // A command-line value equal to a name does not protect that name.
  v.SetVariable("UNRELATED", "1", "Set Variable Action");
  EXPECT_EQ(v.Get("UNRELATED"), "1");

  v.SetSilent(false);
  v.SetVariable("PREFIX", "D:\\Other", "Set Variable Action");
  EXPECT_EQ(v.Get("PREFIX"), "D:\\Other");
}

TEST_F(VariablesTest, SnapshotRestoreRoundTripsEveryValue) {
  const std::vector<Assignment> entries = {
      {"EMPTY", ""}, {"CRLF", "a\r\nb"}, {"LF", "a\nb"}, {"CR", "a\rb"}, {"TAB", "a\tb"},
      {"QUOTES", "say \"x\", \"y\""}, {"BLANKS", "  both  "}, {"PLAIN", "p"}, {"Mixed Case", "m"},
  };
  for (const auto& [name, value] : entries) v.Put(name, value);
  std::string snapshot = v.Snapshot();
  v.Clear();
  v.Put("STRAY", "gone after restore");
  v.Restore(snapshot);
  EXPECT_EQ(v.Count(), entries.size());
  for (const auto& [name, value] : entries) EXPECT_EQ(v.Get(name), value) << name;
  EXPECT_FALSE(v.Exists("STRAY"));
}

TEST_F(VariablesTest, ConcurrentWritersAndExpandersDoNotCorrupt) {
  v.Put("P", "0");
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) v.Put("P", std::to_string(i));
  });
  for (int i = 0; i < 2000; ++i) {
    std::string text = v.Expand("[$P$]");
    ASSERT_EQ(text.front(), '[');
    ASSERT_EQ(text.back(), ']');
  }
  writer.join();
  EXPECT_EQ(v.Get("P"), "1999");
}

TEST(VariableHelpersTest, Conversions) {
  EXPECT_TRUE(IsTrue("true"));
  EXPECT_TRUE(IsTrue("-1"));
  EXPECT_FALSE(IsTrue("1"));
  EXPECT_FALSE(IsTrue(""));
  EXPECT_EQ(StripName("$RESULT$"), "RESULT");
  EXPECT_EQ(StripName("RESULT"), "");
  EXPECT_EQ(StripName("$A$B$"), "");
  EXPECT_EQ(StripName("$"), "");
  EXPECT_EQ(NewlinesToBreaks("a$newline$b"), "a\r\nb");
  EXPECT_EQ(BreaksToNewlines("a\r\nb"), "a$NEWLINE$b");
}

}  // namespace
}  // namespace qm
