/*
 * Tests the path from setup source to the compiled script: ParseSetupSource, then CompileScript,
 * then RenderScript, with the rendered text split into its CR LF lines and compared with the
 * expected layout. The cases cover the order of sections when every field is filled and when none
 * is, escaping of a lone "$", conversion of texts to the project's code page, errors for
 * characters that code page cannot hold, and the file name the source map writes. The last test
 * works on ScriptSections directly and checks that RenderScript refuses items that would change
 * how the lines read back.
 */
#include "builder/compiled_script.h"

#include <gtest/gtest.h>

#include <functional>

#include "builder/identifiers.h"
#include "builder/source_parser.h"
#include "test_files.h"

namespace qm::builder {
namespace {

using test::kProductCode;
using test::kProjectHeader;
using Lines = std::vector<std::string>;

// Breaks the text at each CR LF and insists that it ends with one. For "a\r\nb\r\n" it returns
// {"a", "b"} and start finishes at 6, the size of the text. Text after the last CR LF is not
// returned; the EXPECT below reports it instead.
Lines SplitCrLf(const std::string& text) {
  Lines lines;
  size_t start = 0;
  // end is set inside the condition before the body uses it, and start then skips the two
  // separator bytes.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the text does not end with CR LF";
  return lines;
}

// The default name includes a folder, so the source map lines show the "/" written as "\".
std::string Compile(const std::string& text, const std::string& file = "dir/setup.qms") {
  return RenderScript(CompileScript(ParseSetupSource(text, file)));
}

TEST(CompiledScript, SectionLayout) {
  const std::string text =
      "[project]\n"
      "product code = " + kProductCode + "\n"
      "revision code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}\n"
      "title = Demo\n"
      "publisher = Pub\n"
      "contact = Con\n"
      "help link = http://help\n"
      "update link = http://update\n"
      "comments = Remarks\n"
      "version = 1.2.3\n"
      "layout = 2\n"
      "language selection = yes\n"
      "default language = Deutsch\n"
      "payload total = 4096\n"
      "[variables]\n"
      "SINGLEINSTANCE = TRUE\n"
      "[components]\n"
      "Main = 1 KB\n"
      "[plugins]\n"
      "My Tool\n"
      "[script]\n"
      "Set Variable: A | $\n"
      "~ My Tool\n";
  // The commands' GUIDs are derived from the product code and the command's index (0 and 1 for the
  // two script lines), so the expected lines derive them the same way.
  const std::string g0 = DeriveCommandGuid(kProductCode, 0, 0);
  const std::string g1 = DeriveCommandGuid(kProductCode, 1, 0);
  // Each "$" closes a list section, and the trailing numbers count the sections. The parameter "$"
  // appears as "$DOLLAR$" because a lone "$" would end the list early. "1 KB" is written as 1024.
  // 1252 is written although the source names no code page. The source map writes the file name
  // and a number joined by "*".
  const Lines expected = {
      "Set Variable", "My Tool", "$",                    // 1
      g0, g1, "$",                                       // 2
      g0, "A", "$DOLLAR$", g1, "$",                      // 3
      "", "C", "$",                                      // 4
      kProductCode,                                      // 5
      "Demo",                                            // 6
      "My Tool", "$",                                    // 7
      "Pub", "Con", "http://help", "http://update", "Remarks", "1.2.3",  // 8-13
      "$",                                               // 14
      "", "", "$",                                       // 15
      "2",                                               // 16
      "Main", "1024", "$",                               // 17
      "{0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}",          // 18
      "$",                                               // 19
      "TRUE", "Deutsch",                                 // 20, 21
      DeriveCommandHeader(kProductCode, 0, 0), "0", DeriveCommandHeader(kProductCode, 1, 0), "1", "$",  // 22
      "SINGLEINSTANCE", "TRUE", "$",                     // 23
      "1252",                                            // 24
      "dir\\setup.qms*21", "dir\\setup.qms*22", "$",     // 25
      "4096",                                            // 26
      "$",                                               // 27
  };
  EXPECT_EQ(SplitCrLf(Compile(text)), expected);
}

TEST(CompiledScript, EmptyScriptStillHasEverySection) {
  // A project header with no commands still yields every section. Empty lists are a bare "$", and
  // the defaults are written: layout 1, FALSE, English, 1252 and a payload total of 0.
  Lines lines = SplitCrLf(Compile(kProjectHeader));
  const Lines expected = {"$", "$", "$", "$", kProductCode, "Test", "$", "", "", "", "", "", "", "$", "$", "1", "$",
                          "{0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}", "$", "FALSE", "English", "$", "$", "1252", "$",
                          "0", "$"};
  EXPECT_EQ(lines, expected);
}

TEST(CompiledScript, OnlyALoneDollarIsEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"$", "$DOLLAR$"}, {"$$", "$$"}, {" $", " $"}, {"$DOLLAR$", "$DOLLAR$"}, {"", ""}, {"$A$", "$A$"},
  };
  // Only a value that is exactly "$" is escaped. "$$", " $", "$A$" and the empty string pass
  // through unchanged, and "$DOLLAR$" is not escaped a second time.
  for (const auto& [value, line] : cases) EXPECT_EQ(EscapeParameter(value), line) << value;
  // Written through a block value too, with blanks it is not a lone "$".
  Lines lines = SplitCrLf(Compile(kProjectHeader + "Comment\n  | $\n  | $ \n"));
  EXPECT_EQ(lines[5], "$DOLLAR$");
  EXPECT_EQ(lines[6], "$ ");
}

TEST(CompiledScript, TextsAreWrittenInTheProjectCodePage) {
  std::string text = kProjectHeader + "Set Variable: CAF\xC3\x89 | \xE2\x82\xAC 5\n";
  Lines lines = SplitCrLf(Compile(text));
  // In 1252, U+00C9 becomes the single byte 0xC9 and the euro sign becomes 0x80.
  EXPECT_EQ(lines[5], "CAF\xC9");
  EXPECT_EQ(lines[6], "\x80 5");

  text = "[project]\nproduct code = " + kProductCode +
         "\nrevision code = " + kProductCode + "\ntitle = \xD0\x9C\xD0\xB8\xD1\x80\ncode page = 1251\n[script]\n";
  lines = SplitCrLf(Compile(text));
  EXPECT_EQ(lines[5], "\xCC\xE8\xF0");  // title
  EXPECT_EQ(lines[23], "1251");          // code page line
}

TEST(CompiledScript, CharactersOutsideTheCodePageAreErrorsAtTheirLine) {
  const std::string cjk = "\xE4\xB8\xAD";
  const std::string text = "[project]\n"                                   // 1
                           "product code = " + kProductCode + "\n"         // 2
                           "revision code = " + kProductCode + "\n"        // 3
                           "title = T" + cjk + "\n"                        // 4
                           "[variables]\n"                                 // 5
                           "V = " + cjk + "\n"                             // 6
                           "[components]\n"                                // 7
                           "C" + cjk + " = 1\n"                            // 8
                           "[script]\n"                                    // 9
                           "Comment: fine\n"                               // 10
                           "Comment: ok | x" + cjk + "\n";                 // 11
  try {
    CompileScript(ParseSetupSource(text, "s.qms"));
    FAIL() << "no error";
  } catch (const SourceError& e) {
    std::vector<std::string> got;
    for (const Diagnostic& d : e.diagnostics()) got.push_back(FormatDiagnostic(d));
    const std::string what = ": character U+4E2D \"" + cjk + "\" cannot be written in code page 1252";
    std::vector<std::string> expected = {
        "s.qms:4: title" + what, "s.qms:6: compiler variable value" + what, "s.qms:8: component name" + what,
        "s.qms:11: parameter" + what,
    };
    EXPECT_EQ(got, expected);
  }
}

TEST(CompiledScript, SourceMapNamesTheFileAsGiven) {
  Lines lines = SplitCrLf(Compile(kProjectHeader + "Comment\n\n\nElse\n", "/home/a/My Setup.qms"));
  // The absolute path keeps its blank and has "/" written as "\". The last five lines are the two
  // map entries, the map's "$", the payload total and its "$". The blank lines between the
  // commands get no entries.
  EXPECT_EQ(lines[lines.size() - 5], "\\home\\a\\My Setup.qms*5");
  EXPECT_EQ(lines[lines.size() - 4], "\\home\\a\\My Setup.qms*8");

  // "*" separates the name from the number in a map entry, so a file name containing it is
  // refused.
  EXPECT_THROW(Compile(kProjectHeader + "Comment\n", "odd*name.qms"), SourceError);
}

TEST(CompiledScript, RenderRefusesItemsThatWouldBreakTheLayout) {
  ScriptSections good = CompileScript(ParseSetupSource(kProjectHeader + "Comment: x\n", "t.qms"));
  EXPECT_NO_THROW(RenderScript(good));
  // Each mutation changes one field of an already compiled ScriptSections, bypassing the parser. A
  // line break in any item, or a lone "$" inside a list, would read back as a different layout, so
  // RenderScript must throw.
  const std::pair<const char*, std::function<void(ScriptSections&)>> mutations[] = {
      {"line feed in a single line", [](ScriptSections& s) { s.title = "a\nb"; }},
      {"carriage return in a single line", [](ScriptSections& s) { s.version = "1\r2"; }},
      {"line break in a list item", [](ScriptSections& s) { s.parameterLines.push_back("a\r\nb"); }},
      {"lone dollar in the parameter list", [](ScriptSections& s) { s.parameterLines.push_back("$"); }},
      {"lone dollar in the plug-in list", [](ScriptSections& s) { s.pluginCommands.push_back("$"); }},
      {"lone dollar in the native file list", [](ScriptSections& s) { s.nativeFiles.push_back("$"); }},
  };
  for (const auto& [what, mutate] : mutations) {
    // A fresh copy for each case, so each mutation is checked on its own.
    ScriptSections s = good;
    mutate(s);
    EXPECT_THROW(RenderScript(s), BuildError) << what;
  }
  // A single-line item may be "$": it is read as one line whatever it holds.
  ScriptSections s = good;
  s.title = "$";
  EXPECT_NO_THROW(RenderScript(s));
}

}  // namespace
}  // namespace qm::builder
