#include "script/script_loader.h"

#include <gtest/gtest.h>

#include "script/script_error.h"

namespace qm {
namespace {

// A compiled script of two commands, section by section, with CR LF line ends.
std::string SampleScript(const std::string& layoutLine = "2", const std::string& payloadLine = "123") {
  std::vector<std::string> lines = {
      // 1 names, 2 GUIDs
      "Comment", "Set Variable", "$",
      "{00000000-0000-0000-0000-000000000001}", "{00000000-0000-0000-0000-000000000002}", "$",
      // 3 parameter blocks, in any order
      "{00000000-0000-0000-0000-000000000002}", "$RESULT$", "$DOLLAR$", "$dollar$", "$DOLLAR$ more",
      "$WILD_DOLLAR$", "  padded  ",
      "{00000000-0000-0000-0000-000000000001}", "a comment", "$",
      // 4 disabled flags
      "", "C", "$",
      "{PRODUCT}", "Demo", "Plugin Cmd", "$", "Publisher", "Contact", "http://help", "http://update",
      "Comments", "1.2.3",
      // 14 passwords
      "offline", "scrambled", "$",
      // 15 source folders
      "OFFLINE\\", "", "$",
      layoutLine,
      // 17 components
      "Main", "1048576", "Docs", "5000000000", "$",
      "{REVISION}",
      // 19 web media file map
      "Block1", "file.txt", "OFFLINE\\7C567D2E\\", "$",
      "TRUE", "English",
      // 22 headers
      "0A1B2C3D", "0", "1234ABCD", "1", "$",
      // 23 compiler variables
      "SINGLEINSTANCE", "#FLAG#", "FLAG", "true", "SELF", "x#SELF#", "$",
      "1252",
      // 25 source map
      "C:\\proj\\My Setup.zyr*41", "no star here", "$",
      payloadLine,
      // 27 native files
      "NEWHEADER", "$",
  };
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

TEST(ScriptLoaderTest, ReadsEverySection) {
  CompiledScript s = ParseScript(SampleScript());
  ASSERT_EQ(s.CommandCount(), 2u);
  EXPECT_EQ(s.CommandName(1), "Set Variable");
  EXPECT_FALSE(s.IsDisabled(0));
  EXPECT_TRUE(s.IsDisabled(1));
  EXPECT_EQ(s.productCode, "{PRODUCT}");
  EXPECT_EQ(s.title, "Demo");
  EXPECT_TRUE(s.IsPluginCommand("plugin cmd"));
  EXPECT_EQ(s.version, "1.2.3");
  EXPECT_EQ(s.WebMediaPassword("OFFLINE"), "scrambled");
  EXPECT_EQ(s.SourceFolder(0), "OFFLINE\\");
  EXPECT_EQ(s.layout, 2);
  EXPECT_EQ(s.ComponentSize("docs"), 5000000000LL);
  EXPECT_EQ(s.ComponentSize("missing"), 0);
  EXPECT_EQ(s.revisionCode, "{REVISION}");
  EXPECT_EQ(s.webMediaFileMap.size(), 3u);
  EXPECT_TRUE(s.languageSelection);
  EXPECT_EQ(s.defaultLanguage, "English");
  EXPECT_EQ(s.codePage, 1252);
  EXPECT_EQ(s.payloadTotal, 123);
  EXPECT_EQ(s.nativeFiles, std::vector<std::string>{"NEWHEADER"});
}

TEST(ScriptLoaderTest, ParametersByGuid) {
  CompiledScript s = ParseScript(SampleScript());
  ParameterSet set = s.Parameters();
  std::string guid2(s.CommandGuid(1));
  struct Case {
    size_t k;
    const char* expected;
  } cases[] = {
      {0, "{00000000-0000-0000-0000-000000000002}"},
      {1, "$RESULT$"},
      {2, "$"},             // "$DOLLAR$"
      {3, "$"},             // lower case reads the same
      {4, "$DOLLAR$ more"}, // only a whole line is unescaped
      {5, "$"},             // "$WILD_DOLLAR$"
      {6, "  padded  "},    // blanks are part of the value
  };
  for (const Case& c : cases) EXPECT_EQ(Parameter(set, guid2, c.k), c.expected) << c.k;
  // The look-up ignores case, and a GUID no block holds reads empty parameters.
  EXPECT_EQ(Parameter(set, "{00000000-0000-0000-0000-000000000001}", 1), "a comment");
  EXPECT_EQ(Parameter(set, "{NOT-THERE}", 1), "");
  // A parameter the block does not hold reads as empty, never as the next command's
  // GUID or parameters, and neither does one past the end of the section.
  EXPECT_EQ(Parameter(set, guid2, 7), "");
  EXPECT_EQ(Parameter(set, s.CommandGuid(0), 2), "");
  EXPECT_EQ(Parameter(set, s.CommandGuid(0), 50), "");
}

TEST(ScriptLoaderTest, SourceMap) {
  CompiledScript s = ParseScript(SampleScript());
  EXPECT_EQ(s.SourceFile(0), "My Setup");
  EXPECT_EQ(s.SourceLine(0), 41);
  EXPECT_EQ(s.SourceFile(1), "");
  EXPECT_EQ(s.SourceLine(1), 0);
  EXPECT_EQ(s.SourceFile(7), "");
}

TEST(ScriptLoaderTest, CommandHeaders) {
  CompiledScript s = ParseScript(SampleScript());
  EXPECT_EQ(s.CommandHeader(0, false, false), "0A1B2C3D");
  EXPECT_EQ(s.CommandHeader(1, false, false), "1234ABCD");
  // With the native engine only file-carrying commands have headers.
  EXPECT_EQ(s.CommandHeader(1, true, false), "");
  s.commandHeaders.Assign({});
  EXPECT_EQ(s.CommandHeader(0, false, true), "");
  try {
    s.CommandHeader(0, false, false);
    FAIL() << "a missing header must fail";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), kHeaderRebuildText);
  }
}

TEST(ScriptLoaderTest, CompilerVariables) {
  CompiledScript s = ParseScript(SampleScript());
  EXPECT_EQ(s.ExpandCompilerVariables("#SINGLEINSTANCE#"), "true");  // through #FLAG#
  EXPECT_TRUE(s.CompilerFlag("SINGLEINSTANCE"));
  EXPECT_EQ(s.ExpandCompilerVariables("#UNDEFINED#"), "#UNDEFINED#");
  EXPECT_FALSE(s.CompilerFlag("CACHESOURCES"));
  EXPECT_EQ(s.ExpandCompilerVariables("no hash"), "no hash");
  // A self-referencing variable stops instead of growing for ever.
  std::string self = s.ExpandCompilerVariables("#SELF#");
  EXPECT_EQ(self.find("x"), 0u);
  EXPECT_LT(self.size(), 100u);
}

TEST(ScriptLoaderTest, CompilerVariableChainsOfAnyLengthExpand) {
  // C0 = "<#C1#>", C1 = "<#C2#>", ... C39 = "end", listed in the order that needs
  // the most rounds.
  CompiledScript s;
  for (int i = 39; i >= 0; --i) {
    s.compilerVariables.push_back("C" + std::to_string(i));
    s.compilerVariables.push_back(i == 39 ? "end" : "<#C" + std::to_string(i + 1) + "#>");
  }
  EXPECT_EQ(s.ExpandCompilerVariables("#C0#"), std::string(39, '<') + "end" + std::string(39, '>'));
}

TEST(ScriptLoaderTest, MalformedScriptsFailWithTheirPlace) {
  std::string good = SampleScript();
  struct Case {
    std::string text;
    const char* fragment;
  } cases[] = {
      {"", "section 1"},
      {good.substr(0, good.find("{PRODUCT}")), "section 5"},
      {good.substr(0, good.size() - 3), "section 27"},  // last "$" missing
      {SampleScript("two"), "'two' is not a valid integer value"},
      {SampleScript("2", "12x"), "section 26"},
      {SampleScript("99999999999"), "section 16"},
  };
  for (const Case& c : cases) {
    try {
      ParseScript(c.text);
      ADD_FAILURE() << "no failure for case with fragment " << c.fragment;
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
}

TEST(ScriptLoaderTest, AcceptsLoneLineFeedsAndIgnoresTrailingData) {
  std::string text = SampleScript();
  std::string lf;
  for (char c : text)
    if (c != '\r') lf += c;
  lf += "anything after the last section\n";
  CompiledScript s = ParseScript(lf);
  EXPECT_EQ(s.CommandCount(), 2u);
  EXPECT_EQ(s.payloadTotal, 123);
}

TEST(ScriptLoaderTest, ParameterEqualToAnotherCommandsGuidStaysInTheBlock) {
  // Command 1's block comes after command 2's and holds command 2's GUID as a
  // parameter: that line is a parameter, and the lines after it are command 1's.
  std::string text = SampleScript();
  std::string block1 = "{00000000-0000-0000-0000-000000000001}\r\na comment\r\n";
  text.replace(text.find(block1), block1.size(),
               block1 + "{00000000-0000-0000-0000-000000000002}\r\nthird\r\n");
  CompiledScript s = ParseScript(text);
  ParameterSet set = s.Parameters();
  EXPECT_EQ(Parameter(set, s.CommandGuid(0), 2), "{00000000-0000-0000-0000-000000000002}");
  EXPECT_EQ(Parameter(set, s.CommandGuid(0), 3), "third");
  EXPECT_EQ(Parameter(set, s.CommandGuid(0), 4), "");
  EXPECT_EQ(Parameter(set, s.CommandGuid(1), 1), "$RESULT$");  // its own block, found first
}

// The loader records each command's block; reading a parameter by command index
// gives what the GUID lookup gives, in every corner: a parameter equal to a later
// command's GUID, a block cut short, a command whose GUID has no block, and a
// script put together by hand (no recorded blocks).
TEST(ScriptLoaderTest, CommandParametersReadAsThroughTheirGuids) {
  std::string text = SampleScript();
  std::string block1 = "{00000000-0000-0000-0000-000000000001}\r\na comment\r\n";
  text.replace(text.find(block1), block1.size(),
               block1 + "{00000000-0000-0000-0000-000000000002}\r\nthird\r\n");
  std::string unblocked = text;
  unblocked.replace(unblocked.find(block1), block1.size(), "{00000000-0000-0000-0000-0000000000FF}\r\nx\r\n");
  for (const std::string& variant : {text, unblocked, SampleScript()}) {
    CompiledScript s = ParseScript(variant);
    ASSERT_EQ(s.parameterBlocks.size(), s.CommandCount());
    CompiledScript byHand = s;
    byHand.parameterBlocks.clear();
    ParameterSet set = s.Parameters();
    for (size_t i = 0; i < s.CommandCount(); ++i)
      for (size_t k = 0; k < 8; ++k) {
        std::string expected = Parameter(set, s.CommandGuid(i), k);
        EXPECT_EQ(s.CommandParameter(i, k), expected) << i << " " << k;
        EXPECT_EQ(byHand.CommandParameter(i, k), expected) << i << " " << k;
      }
  }
  CompiledScript s = ParseScript(unblocked);
  EXPECT_EQ(s.CommandParameter(0, 1), "");  // its GUID has no block any more
  EXPECT_EQ(s.CommandParameter(1, 1), "$RESULT$");
}

TEST(ScriptLoaderTest, EveryLineEndReadsAlike) {
  std::string crlf = SampleScript();
  for (const char* end : {"\n", "\r"}) {
    std::string text;
    for (size_t i = 0; i < crlf.size(); ++i) {
      if (crlf.compare(i, 2, "\r\n") == 0) {
        text += end;
        ++i;
      } else {
        text += crlf[i];
      }
    }
    CompiledScript s = ParseScript(text);
    ParameterSet set = s.Parameters();
    EXPECT_EQ(Parameter(set, s.CommandGuid(1), 6), "  padded  ") << int(end[0]);
    EXPECT_EQ(Parameter(set, s.CommandGuid(1), 2), "$") << int(end[0]);
    EXPECT_EQ(s.sourceMap[0], "C:\\proj\\My Setup.zyr*41");
    EXPECT_EQ(s.SourceFolder(0), "OFFLINE\\");
    EXPECT_TRUE(s.IsDisabled(1));
  }
}

// The digests of the web media archives follow the last section behind their
// marker; a script without them (or with other trailing text) loads as before.
TEST(ScriptLoaderTest, WebMediaDigestsAfterTheLastSection) {
  struct Case {
    std::string tail;
    std::string digestOfBlock1;
  } cases[] = {
      {"", ""},
      {"anything\r\n", ""},
      {"KUVO-WEBMEDIA-SHA256\r\nblock1\r\nABCDEF\r\n$\r\nignored\r\n", "ABCDEF"},
      {"KUVO-WEBMEDIA-SHA256\r\nBLOCK1\r\n0123", "0123"},  // ends without "$"
      {"KUVO-WEBMEDIA-SHA256\r\nOther\r\n99\r\n$\r\n", ""},
  };
  for (const Case& c : cases) {
    CompiledScript s = ParseScript(SampleScript() + c.tail);
    EXPECT_EQ(s.WebMediaDigest("Block1"), c.digestOfBlock1) << c.tail;
    EXPECT_EQ(s.payloadTotal, 123) << c.tail;
  }
}

TEST(ScriptLoaderTest, MissingFileFails) {
  EXPECT_THROW(LoadScript("/nonexistent/zyr.tmp"), ScriptError);
}

}  // namespace
}  // namespace qm
