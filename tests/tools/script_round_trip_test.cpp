// The builder's output read back by the engine's own loader: what the author wrote
// must be what the engine sees.
#include <gtest/gtest.h>

#include "builder/compiled_script.h"
#include "builder/identifiers.h"
#include "builder/source_parser.h"
#include "script/compiled_script.h"
#include "script/script_loader.h"

namespace qm::builder {
namespace {

// Product code written into the source; DeriveCommandGuid also takes it to compute the GUID the
// builder would give a command, and the loader must return it unchanged as productCode.
const std::string kProduct = "{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}";

// One command as the engine's loader should report it after the round trip.
struct Expected {
  std::string name;
  // True only for the command written with the leading "~" marker.
  bool disabled;
  std::vector<std::string> parameters;  // as the engine reads them (code page 1252)
  // Counted as in the numbers at the right of the source below; a command whose values run over
  // several lines keeps the line of its name, so MessageBox stays at 28.
  int line;                             // 0-based
};

// Parses, compiles and renders the source, reads the text back with ParseScript, and checks each
// command: name, disabled flag, parameter values, where its block ends, source location and
// header. It then checks project settings, components, plug-ins and compiler variables.
TEST(ScriptRoundTrip, LoaderReadsBackWhatTheAuthorWrote) {
  // Command 2's parameter holds the GUID command 3 would have got: the builder must
  // pick another one, or command 3 would read command 2's tail as its parameters.
  const std::string lookalike = DeriveCommandGuid(kProduct, 3, 0);
  // Each line holds one case: blank-padded and empty values, a lone "$", backslashes, a heredoc
  // with deeper indented lines, a plug-in command in other letter case, and multi-line values
  // under [project] and [variables].
  const std::string source =
      "[project]\n"                                                        // 0
      "product code = " + kProduct + "\n"                                  // 1
      "revision code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}\n"           // 2
      "title = Caf\xC3\xA9 Setup\n"                                        // 3
      "publisher = P & Co\n"                                               // 4
      "contact = c@example.invalid\n"                                      // 5
      "help link = http://h\n"                                             // 6
      "update link = http://u\n"                                           // 7
      "comments =\n"                                                       // 8
      "  |  two blanks first\n"                                            // 9
      "version = 2.0.1\n"                                                  // 10
      "layout = 3\n"                                                       // 11
      "language selection = yes\n"                                         // 12
      "default language = Fran\xC3\xA7" "ais\n"                            // 13
      "payload total = 5 GB\n"                                             // 14
      "[variables]\n"                                                      // 15
      "SINGLEINSTANCE = #ON#\n"                                            // 16
      "ON = true\n"                                                        // 17
      "SEP =\n"                                                            // 18
      "  | -  \n"                                                          // 19
      "[components]\n"                                                     // 20
      "Main Program = 2 MB\n"                                              // 21
      "Docs = 9000000000\n"                                                // 22
      "[plugins]\n"                                                        // 23
      "Zip Tool\n"                                                         // 24
      "[script]\n"                                                         // 25
      "Comment: plain | C:\\Program Files\\App\\ |  | $ | \xE2\x82\xAC\n"  // 26
      "~ Set Variable: X | #SEP#\n"                                        // 27
      "MessageBox: <<T | 0\n"                                              // 28
      "    first\n"                                                        // 29
      "      second\n"                                                     // 30
      "    T\n"                                                            // 31
      "  | " + lookalike + "\n"                                            // 32
      "  |  padded | with bar  \n"                                         // 33
      "  | $\n"                                                            // 34
      "zip tool: a.7z\n"                                                   // 35
      "Else\n"                                                             // 36
      "Install Files: OFFLINE\\\n";                                        // 37
  // The heredoc's closing "T" is indented four blanks, so "      second" keeps two and the lines
  // are joined with $NEWLINE$. A block value keeps everything after the one blank that follows its
  // bar, so "  |  padded | with bar  " gives " padded | with bar  ".
  const std::vector<Expected> expected = {
      {"Comment", false, {"plain", "C:\\Program Files\\App\\", "", "$", "\x80"}, 26},
      {"Set Variable", true, {"X", "#SEP#"}, 27},
      {"MessageBox", false, {"first$NEWLINE$  second", "0", lookalike, " padded | with bar  ", "$"}, 28},
      {"zip tool", false, {"a.7z"}, 35},
      {"Else", false, {}, 36},
      {"Install Files", false, {"OFFLINE\\"}, 37},
  };

  // The path's folder and extension are dropped for SourceFile and kept, with backslashes, in
  // sourceMap.
  std::string text = RenderScript(CompileScript(ParseSetupSource(source, "C:/proj/My Setup.qms")));
  CompiledScript s = ParseScript(text);

  // Stops here on a count mismatch, so the indexed reads below stay in range.
  ASSERT_EQ(s.CommandCount(), expected.size());
  ParameterSet set = s.Parameters();
  for (size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE("command " + std::to_string(i) + " " + e.name);
    EXPECT_EQ(s.CommandName(i), e.name);
    EXPECT_EQ(s.IsDisabled(i), e.disabled);
    const std::string guid(s.CommandGuid(i));
    // Index 0 of a command's block is the command's own GUID; its values start at index 1.
    EXPECT_EQ(Parameter(set, guid, 0), guid);
    for (size_t k = 1; k <= e.parameters.size(); ++k) EXPECT_EQ(Parameter(set, guid, k), e.parameters[k - 1]) << k;
    // The block ends where the next command's starts, and nothing past it is read as
    // this command's parameter.
    if (i + 1 < expected.size()) {
      // IndexOf returns a signed position, cast here to compare it with BlockEnd.
      size_t at = static_cast<size_t>(s.parameters.IndexOf(guid));
      EXPECT_EQ(s.parameters.BlockEnd(at), static_cast<size_t>(s.parameters.IndexOf(s.CommandGuid(i + 1))));
    }
    // For Else, which has no values, index 1 already lies past its block.
    EXPECT_EQ(Parameter(set, guid, e.parameters.size() + 1), "");
    // The file name without folder and extension.
    EXPECT_EQ(s.SourceFile(i), "My Setup");
    EXPECT_EQ(s.SourceLine(i), e.line);
    EXPECT_EQ(s.SourceFolder(i), "");
    std::string header = s.CommandHeader(i, false, false);
    // Each header is eight upper-case hex digits.
    EXPECT_EQ(header.size(), 8u);
    EXPECT_EQ(header.find_first_not_of("0123456789ABCDEF"), std::string::npos) << header;
  }
  // Command 3 is "zip tool", the index lookalike was derived for, so the builder must have moved
  // past that GUID.
  EXPECT_NE(s.CommandGuid(3), lookalike);
  EXPECT_NE(s.CommandHeader(0, false, false), s.CommandHeader(1, false, false));
  // Install Files, at index 5, still gets one in this mode.
  EXPECT_EQ(s.CommandHeader(1, true, false), "");  // native engine: only install commands have one
  EXPECT_EQ(s.CommandHeader(5, true, false).size(), 8u);

  EXPECT_EQ(s.productCode, kProduct);
  EXPECT_EQ(s.revisionCode, "{0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}");
  // The UTF-8 title is expected back in code page 1252.
  EXPECT_EQ(s.title, "Caf\xE9 Setup");
  EXPECT_EQ(s.publisher, "P & Co");
  EXPECT_EQ(s.contact, "c@example.invalid");
  EXPECT_EQ(s.helpLink, "http://h");
  EXPECT_EQ(s.updateLink, "http://u");
  // The block line "  |  two blanks first" loses only the one blank after its bar.
  EXPECT_EQ(s.comments, " two blanks first");
  EXPECT_EQ(s.version, "2.0.1");
  EXPECT_EQ(s.layout, 3);
  EXPECT_TRUE(s.languageSelection);
  EXPECT_EQ(s.defaultLanguage, "Fran\xE7" "ais");
  EXPECT_EQ(s.codePage, 1252);
  // "5 GB" counts in powers of two: 5 × 2^30 bytes.
  EXPECT_EQ(s.payloadTotal, 5LL << 30);

  EXPECT_TRUE(s.IsPluginCommand("Zip Tool"));
  // The list keeps the spelling of the [plugins] section, although the script writes "zip tool".
  EXPECT_EQ(s.pluginCommands, std::vector<std::string>{"Zip Tool"});
  // The lookup ignores letter case; "2 MB" is 2 × 2^20 bytes, and a component not listed reports
  // 0.
  EXPECT_EQ(s.ComponentSize("main program"), 2 << 20);
  // A value above the 32-bit range stays whole.
  EXPECT_EQ(s.ComponentSize("Docs"), 9000000000LL);
  EXPECT_EQ(s.ComponentSize("Other"), 0);
  // SINGLEINSTANCE holds "#ON#", the name of another compiler variable whose value is true, and
  // the flag reads as set.
  EXPECT_TRUE(s.CompilerFlag("SINGLEINSTANCE"));
  // SEP's block line "  | -  " keeps "-  " after the one dropped blank, so the expansion gives "a-
  // b".
  EXPECT_EQ(s.ExpandCompilerVariables("a#SEP#b"), "a-  b");

  EXPECT_TRUE(s.webMediaPasswords.empty());
  EXPECT_TRUE(s.webMediaFileMap.empty());
  EXPECT_TRUE(s.nativeFiles.empty());
  // One entry per command.
  EXPECT_EQ(s.sourceFolders.size(), expected.size());
  EXPECT_EQ(s.sourceMap[0], "C:\\proj\\My Setup.qms*26");
}

}  // namespace
}  // namespace qm::builder
