/*
 * Tests how the setup source parser turns text into a SetupSource: command names and parameter
 * values from inline bars, "|" block lines and "<<TAG" heredocs; settings from the [project],
 * [variables], [components] and [plugins] sections; and the "file:line: message" errors it
 * reports. Parse puts the shared project header in front of a script, while Errors takes a whole
 * source and converts the SourceError thrown by ParseSetupSource into formatted strings. The
 * CommandParameters and SourceErrors fixtures are each filled by several parameterised suites, one
 * small source per case. Messages count lines from 1, pos.line fields from 0.
 */
#include "builder/source_parser.h"

#include <gtest/gtest.h>

#include "test_files.h"

namespace qm::builder {
namespace {

using test::kProjectHeader;
using test::kProjectHeaderLines;
using Params = std::vector<std::string>;

SetupSource Parse(const std::string& script) { return ParseSetupSource(kProjectHeader + script, "t.qms"); }

// Every mistake the parser reports for script, formatted "file:line: message".
std::vector<std::string> Errors(const std::string& text) {
  // The text goes in whole, so cases can test the header and sections themselves; a source that
  // parses gives an empty list.
  try {
    ParseSetupSource(text, "t.qms");
  } catch (const SourceError& e) {
    std::vector<std::string> out;
    // FormatDiagnostic gives "file:line: message"; SourceErrors compares only a prefix of it.
    for (const Diagnostic& d : e.diagnostics()) out.push_back(FormatDiagnostic(d));
    return out;
  }
  return {};
}

// One parameter case: its label, a script holding one command, and the name and values expected
// for it.
struct ParameterCase {
  const char* what;
  std::string script;  // one command (with its block), after the project header
  std::string name;
  Params parameters;
};

class CommandParameters : public testing::TestWithParam<ParameterCase> {};

// The ASSERT stops before commands[0] is read when the script does not give exactly one command.
TEST_P(CommandParameters, AreReadAsWritten) {
  const ParameterCase& c = GetParam();
  SetupSource s = Parse(c.script);
  ASSERT_EQ(s.commands.size(), 1u) << c.what;
  EXPECT_EQ(s.commands[0].name, c.name) << c.what;
  EXPECT_EQ(s.commands[0].parameters, c.parameters) << c.what;
}

// After the first colon, values split at each "|" and lose outer blanks and tabs, with inner
// blanks kept ("B c"). "$", backslashes, "#", quotes and later colons get no special meaning; a
// command with no colon, or only blanks after it, has no values.
INSTANTIATE_TEST_SUITE_P(
    Inline, CommandParameters,
    testing::Values(
        ParameterCase{"split at bars, blanks trimmed", "Set Variable:   A  |\tB c  \n", "Set Variable", {"A", "B c"}},
        ParameterCase{"empty values between bars", "Set Variable: A || C\n", "Set Variable", {"A", "", "C"}},
        ParameterCase{"trailing bar gives an empty last value", "MessageBox: T | x | 0 | 1 |\n", "MessageBox",
                      {"T", "x", "0", "1", ""}},
        ParameterCase{"no colon: no parameters", "Else\n", "Else", {}},
        ParameterCase{"colon and nothing: no parameters", "Apply Changes:   \n", "Apply Changes", {}},
        ParameterCase{"lone dollar stays a dollar", "Set Variable: X | $\n", "Set Variable", {"X", "$"}},
        ParameterCase{"backslashes are literal", "Set Variable: P | C:\\Program Files\\App\\ | \\\\srv\\s\\n\n",
                      "Set Variable", {"P", "C:\\Program Files\\App\\", "\\\\srv\\s\\n"}},
        ParameterCase{"hash and quotes are text", "Set Variable: V | #NAME# \"q\" 'x' # not a comment\n",
                      "Set Variable", {"V", "#NAME# \"q\" 'x' # not a comment"}},
        ParameterCase{"name blanks trimmed, command indented", "    Set Variable   : A\n", "Set Variable", {"A"}},
        ParameterCase{"colons after the first are text", "Set Variable: URL | http://x:80/a\n", "Set Variable",
                      {"URL", "http://x:80/a"}}));

// Each "|" line adds one value taken as written after the one blank that follows the bar: "  |
// padded  " gives "  padded  ", and a bar alone gives "". Heredoc lines lose the closing tag's
// indentation and are joined with $NEWLINE$, so four blanks of tag indentation turn "
// indented" into "  indented". An empty line adds an empty piece, which gives two $NEWLINE$ in a
// row.
INSTANTIATE_TEST_SUITE_P(
    Block, CommandParameters,
    testing::Values(
        ParameterCase{"one value per line, verbatim after one blank",
                      "Set Variable:\n  | A\n  |   padded  \n  |\n  |x\n  | a | b\n", "Set Variable",
                      {"A", "  padded  ", "", "x", "a | b"}},
        ParameterCase{"block values follow inline ones", "MessageBox: Title\n  | text | with bar\n  | 0\n",
                      "MessageBox", {"Title", "text | with bar", "0"}},
        ParameterCase{"comments and blank lines may stand inside a block",
                      "Set Variable: A\n\n  # why\n  | B\n", "Set Variable", {"A", "B"}},
        ParameterCase{"a block value can hold what looks like syntax",
                      "Comment\n  | # text\n  | [script]\n  | <<EOT\n  | ~ Else\n", "Comment",
                      {"# text", "[script]", "<<EOT", "~ Else"}},
        ParameterCase{"inline heredoc, indentation of the closing tag removed",
                      "MessageBox: T | <<TEXT | 0\n    line one\n      indented\n\n    last  \n    TEXT\n",
                      "MessageBox", {"T", "line one$NEWLINE$  indented$NEWLINE$$NEWLINE$last  ", "0"}},
        ParameterCase{"two inline heredocs take their bodies in order",
                      "MessageBox: <<A | <<B\nfirst\nA\nsecond\nB\n", "MessageBox", {"first", "second"}},
        ParameterCase{"block heredoc keeps lines that look like syntax",
                      "Write to Text File: F\n  <<END\n  # kept\n  | kept\n  [kept]\n  END\n  | after\n",
                      "Write to Text File", {"F", "# kept$NEWLINE$| kept$NEWLINE$[kept]", "after"}},
        ParameterCase{"empty heredoc is an empty value", "Comment: <<E\nE\n", "Comment", {""}},
        ParameterCase{"a heredoc line with only blanks is an empty line", "Comment: <<E\n  a\n \n  E\n", "Comment",
                      {"a$NEWLINE$"}},
        ParameterCase{"<<TAG inside other text is text", "Set Variable: X | a <<B\n", "Set Variable",
                      {"X", "a <<B"}}));

// "~" marks a command disabled, with or without a blank after it and after indentation. Blank and
// "#" lines make no command but still count toward line numbers.
TEST(SourceParser, DisabledMarkerAndLineNumbers) {
  SetupSource s = Parse(
      "Comment: one\n"
      "~ Comment: two\n"
      "  ~Set Variable: A | B\n"
      "\n"
      "# comment\n"
      "Else\n");
  ASSERT_EQ(s.commands.size(), 4u);
  EXPECT_FALSE(s.commands[0].disabled);
  EXPECT_TRUE(s.commands[1].disabled);
  EXPECT_EQ(s.commands[1].name, "Comment");
  EXPECT_TRUE(s.commands[2].disabled);
  EXPECT_EQ(s.commands[2].parameters, (Params{"A", "B"}));
  const int base = kProjectHeaderLines;  // 0-based line of the first script line
  EXPECT_EQ(s.commands[0].pos.line, base);
  EXPECT_EQ(s.commands[2].pos.line, base + 2);
  // Else stands five lines below the first command: the blank and comment lines count.
  EXPECT_EQ(s.commands[3].pos.line, base + 5);
  EXPECT_EQ(s.commands[3].pos.file, "t.qms");
}

// Each "\n" becomes "\r\n" and a UTF-8 byte order mark goes in front; the parser must take both as
// plain line ends and plain start of text.
TEST(SourceParser, CrLfLinesAndByteOrderMarkAreAccepted) {
  std::string text;
  for (char c : kProjectHeader + "Set Variable: A | B\nComment:\n  | x \n") {
    if (c == '\n') text += '\r';
    text += c;
  }
  text = "\xEF\xBB\xBF" + text;
  SetupSource s = ParseSetupSource(text, "t.qms");
  ASSERT_EQ(s.commands.size(), 2u);
  EXPECT_EQ(s.commands[0].parameters, (Params{"A", "B"}));
  // "x " with no carriage return: the line end is taken off before the block value is read as
  // written.
  EXPECT_EQ(s.commands[1].parameters, (Params{"x "}));
  // The header's title is read through the CRLF line ends as well.
  EXPECT_EQ(s.project.title.text, "Test");
}

// Setting names match regardless of letter case, and blanks, "_" and "-" count as the same, so
// "Product Code", "revision_code" and "help-link" are all found. A value runs from the first "=",
// so "ACME = Co" keeps its own equals sign. "package layout" sets the layout.
TEST(SourceParser, ProjectSettings) {
  SetupSource s = ParseSetupSource(
      "[project]\n"
      "Product Code = 6f1c2a4e-3b5d-4e8f-9a10-2b3c4d5e6f70\n"
      "revision_code = {0a9b8c7d-6e5f-4a3b-8c1d-0e2f3a4b5c6d}\n"
      "title = My Product\n"
      "publisher = ACME = Co\n"
      "contact = c@x\n"
      "help-link = http://h\n"
      "update link = http://u\n"
      "comments =\n"
      "  |  padded comment \n"
      "version = 1.2.3\n"
      "package layout = 2\n"
      "code page = 1251\n"
      "language selection = yes\n"
      "default language = Deutsch\n"
      "payload total = 10 MB\n"
      "support folder = support\\files\n"
      "splash image = art/splash.bmp\n"
      "data folder = data\n"
      "package = msi/product.msi\n"
      "patch = msi/fix.msp\n",
      "p.qms");
  const ProjectInfo& p = s.project;
  // GUIDs come out in upper case and inside braces, whether or not the source had them.
  EXPECT_EQ(p.productCode.text, "{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}");
  EXPECT_EQ(p.revisionCode.text, "{0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}");
  EXPECT_EQ(p.title.text, "My Product");
  EXPECT_EQ(p.title.pos.line, 3);
  EXPECT_EQ(p.publisher.text, "ACME = Co");
  EXPECT_EQ(p.contact.text, "c@x");
  EXPECT_EQ(p.helpLink.text, "http://h");
  EXPECT_EQ(p.updateLink.text, "http://u");
  EXPECT_EQ(p.comments.text, " padded comment ");
  EXPECT_EQ(p.version.text, "1.2.3");
  EXPECT_EQ(p.layout, 2);
  EXPECT_EQ(p.codePage, 1251);
  EXPECT_TRUE(p.languageSelection);
  EXPECT_EQ(p.defaultLanguage.text, "Deutsch");
  // "10 MB" is 10 × 2^20 = 10485760 bytes.
  EXPECT_EQ(p.payloadTotal, 10 * 1024 * 1024);
  EXPECT_EQ(p.supportFolder.text, "support\\files");
  EXPECT_EQ(p.splashImage.text, "art/splash.bmp");
  EXPECT_EQ(p.dataFolder.text, "data");
  EXPECT_EQ(p.package.text, "msi/product.msi");
  EXPECT_EQ(p.patch.text, "msi/fix.msp");
  EXPECT_TRUE(s.commands.empty());
}

TEST(SourceParser, ProjectDefaults) {
  // The header alone gives the defaults for every optional setting.
  SetupSource s = ParseSetupSource(kProjectHeader, "t.qms");
  EXPECT_EQ(s.project.layout, 1);
  EXPECT_EQ(s.project.codePage, 1252);
  EXPECT_FALSE(s.project.languageSelection);
  EXPECT_EQ(s.project.defaultLanguage.text, "English");
  EXPECT_EQ(s.project.payloadTotal, 0);
  EXPECT_EQ(s.project.publisher.text, "");
  EXPECT_EQ(s.project.supportFolder.text, "");
}

TEST(SourceParser, VariablesComponentsAndPlugins) {
  // "EMPTY =" has an empty value and the block line "  | - " gives "- ". MULTI's heredoc lines are
  // joined with $NEWLINE$. A bare "=" followed by two block lines takes the name from the first
  // and the value from the second, so the name may hold "=". Component sizes may be bare byte
  // counts or carry a unit; plug-in names lose their outer blanks.
  SetupSource s = ParseSetupSource(kProjectHeader +
                                       "[variables]\n"
                                       "BRANDING = TRUE\n"
                                       "EMPTY =\n"
                                       "SEP =\n"
                                       "  | - \n"
                                       "MULTI = <<V\n"
                                       "a\n"
                                       "b\n"
                                       "V\n"
                                       "=\n"
                                       "  | name = with equals\n"
                                       "  | v\n"
                                       "[components]\n"
                                       "Main = 1048576\n"
                                       "Docs = 12 KB\n"
                                       "Big = 5 GB\n"
                                       "[plugins]\n"
                                       "My Plugin\n"
                                       "  Other Tool  \n"
                                       "[script]\n"
                                       "my plugin: x\n"
                                       "Other Tool\n",
                                   "t.qms");
  ASSERT_EQ(s.compilerVariables.size(), 5u);
  EXPECT_EQ(s.compilerVariables[0].name, "BRANDING");
  EXPECT_EQ(s.compilerVariables[0].value, "TRUE");
  EXPECT_EQ(s.compilerVariables[1].value, "");
  EXPECT_EQ(s.compilerVariables[2].value, "- ");
  EXPECT_EQ(s.compilerVariables[3].value, "a$NEWLINE$b");
  EXPECT_EQ(s.compilerVariables[4].name, "name = with equals");
  EXPECT_EQ(s.compilerVariables[4].value, "v");
  ASSERT_EQ(s.components.size(), 3u);
  EXPECT_EQ(s.components[0].size, 1048576);
  EXPECT_EQ(s.components[1].size, 12 * 1024);
  EXPECT_EQ(s.components[2].name, "Big");
  EXPECT_EQ(s.components[2].size, 5LL << 30);
  ASSERT_EQ(s.pluginCommands.size(), 2u);
  EXPECT_EQ(s.pluginCommands[1].text, "Other Tool");
  // Plug-in names are found ignoring case, as the engine finds them.
  ASSERT_EQ(s.commands.size(), 2u);
  // The command keeps its name as written; both plug-in commands are accepted in spite of the
  // letter case.
  EXPECT_EQ(s.commands[0].name, "my plugin");
}

// Names holding "/", "." or digits are each read as one command name, so twelve lines give twelve
// commands.
TEST(SourceParser, EveryBuiltInNameIsAccepted) {
  std::string script;
  for (std::string_view name : {"Comment", "Ignore", "Label", "Code Folding Region", "Compiler Variable End",
                                "Does File/Folder Exist", "Copy/Move Local Files", "Run .NET Installer Class",
                                "Set 64 Bit Mode", "Extract 7Zip Archive", "System Restore", "Wizard Loop"})
    script += std::string(name) + "\n";
  EXPECT_EQ(Parse(script).commands.size(), 12u);
}

// One error case: its label, the whole source, and the start of one expected message.
struct ErrorCase {
  const char* what;
  std::string text;      // the whole source
  std::string expected;  // one of the messages starts with this "file:line: ..." text
};

class SourceErrors : public testing::TestWithParam<ErrorCase> {};

// Passes when any reported message starts with the expected text; on failure every message is
// printed. The ASSERT catches a source that was accepted.
TEST_P(SourceErrors, NameFileAndLine) {
  const ErrorCase& c = GetParam();
  std::vector<std::string> errors = Errors(c.text);
  ASSERT_FALSE(errors.empty()) << c.what << ": no error reported";
  std::string all;
  bool found = false;
  for (const std::string& e : errors) {
    found = found || e.substr(0, c.expected.size()) == c.expected;
    all += "\n  " + e;
  }
  EXPECT_TRUE(found) << c.what << ": expected " << c.expected << "\n got:" << all;
}

// Errors within the script. "Comment: caf" is twelve bytes, so the byte that follows is at column
// 13. The NUL case builds its string with an explicit length of 13, or the literal would end at
// the NUL. A heredoc with no closing line is reported at its command's line, 7; a line left of its
// tag at that line, 8.
INSTANTIATE_TEST_SUITE_P(
    Script, SourceErrors,
    testing::Values(
        ErrorCase{"typo gets a suggestion", kProjectHeader + "Comment\nSet Varible: A | B\n",
                  "t.qms:7: unknown command \"Set Varible\"; did you mean \"Set Variable\"?"},
        ErrorCase{"letter case matters to the engine", kProjectHeader + "set variable: A\n",
                  "t.qms:6: unknown command \"set variable\"; did you mean \"Set Variable\"?"},
        ErrorCase{"nothing close: no suggestion", kProjectHeader + "Frobnicate the Widgets\n",
                  "t.qms:6: unknown command \"Frobnicate the Widgets\""},
        ErrorCase{"undeclared plug-in", kProjectHeader + "[plugins]\nMy Plugin\n[script]\nMy Plugn: x\n",
                  "t.qms:9: unknown command \"My Plugn\"; did you mean \"My Plugin\"?"},
        ErrorCase{"missing command name", kProjectHeader + "~ : x\n", "t.qms:6: missing command name"},
        ErrorCase{"block value with nothing above it", kProjectHeader + "| x\n",
                  "t.qms:6: a block value (\"|\" or \"<<\") must follow"},
        ErrorCase{"heredoc without closing line", kProjectHeader + "Comment\nMessageBox: <<EOT\ntext\n",
                  "t.qms:7: heredoc <<EOT has no closing line \"EOT\""},
        ErrorCase{"heredoc line left of its closing tag", kProjectHeader + "Comment: <<E\n    a\n  b\n    E\n",
                  "t.qms:8: heredoc line is indented less than its closing \"E\""},
        ErrorCase{"malformed heredoc tag", kProjectHeader + "Comment\n  <<1X\n",
                  "t.qms:7: a heredoc starts with \"<<\" and a tag"},
        ErrorCase{"invalid UTF-8", kProjectHeader + "Comment: caf\xE9\n", "t.qms:6: invalid UTF-8 at column 13"},
        ErrorCase{"stray carriage return", kProjectHeader + "Comment: a\rb\n", "t.qms:6: carriage return inside"},
        ErrorCase{"NUL byte", kProjectHeader + std::string("Comment: a\0b\n", 13), "t.qms:6: NUL character"}));

// With no header, "# intro" is skipped and the first offending line is 2. In "A = x" plus "  | y",
// the block value adds a second value to a key that takes one.
INSTANTIATE_TEST_SUITE_P(
    Structure, SourceErrors,
    testing::Values(
        ErrorCase{"text before any section", "# intro\nComment\n", "t.qms:2: expected a section header"},
        ErrorCase{"unknown section", kProjectHeader + "[scripts]\n", "t.qms:6: unknown section [scripts]"},
        ErrorCase{"unclosed section header", kProjectHeader + "[script\n", "t.qms:6: a section header ends"},
        ErrorCase{"key without equals", kProjectHeader + "[variables]\nNAME value\n",
                  "t.qms:7: expected \"name = value\""},
        ErrorCase{"a key takes one value", kProjectHeader + "[variables]\nA = x\n  | y\n",
                  "t.qms:7: \"A\" takes one value, 2 given"},
        ErrorCase{"empty name without block", kProjectHeader + "[variables]\n=\n", "t.qms:7: missing name"}));

INSTANTIATE_TEST_SUITE_P(
    Metadata, SourceErrors,
    testing::Values(
        ErrorCase{"product code missing", "[project]\nrevision code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}\ntitle = T\n",
                  "t.qms:1: [project] needs \"product code = ...\""},
        ErrorCase{"title missing", "[project]\nproduct code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}\n"
                                   "revision code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}\n",
                  "t.qms:1: [project] needs \"title = ...\""},
        ErrorCase{"malformed GUID", "[project]\nproduct code = {6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F7}\n",
                  "t.qms:2: product code must be a GUID"},
        ErrorCase{"unknown setting with suggestion", kProjectHeader + "[project]\npublsher = x\n",
                  "t.qms:7: unknown project setting \"publsher\"; did you mean \"publisher\"?"},
        ErrorCase{"setting given twice", kProjectHeader + "[project]\nTitle = Again\n",
                  "t.qms:7: \"Title\" is already set on line 4"},
        ErrorCase{"code page the builder cannot write", kProjectHeader + "[project]\ncode page = 65001\n",
                  "t.qms:7: code page \"65001\" is not an ANSI code page"},
        ErrorCase{"layout not a number", kProjectHeader + "[project]\nlayout = two\n", "t.qms:7: layout must be"},
        ErrorCase{"language selection not yes/no", kProjectHeader + "[project]\nlanguage selection = maybe\n",
                  "t.qms:7: language selection must be yes or no"},
        ErrorCase{"payload total negative", kProjectHeader + "[project]\npayload total = -1\n",
                  "t.qms:7: payload total must be a size"},
        ErrorCase{"compiler variable name with #", kProjectHeader + "[variables]\nA#B = x\n",
                  "t.qms:7: a compiler variable name cannot contain \"#\""},
        ErrorCase{"compiler variable value $ would end the list", kProjectHeader + "[variables]\nA = $\n",
                  "t.qms:7: a compiler variable's value cannot be a lone \"$\""},
        ErrorCase{"compiler variable defined twice", kProjectHeader + "[variables]\nA = 1\na = 2\n",
                  "t.qms:8: compiler variable \"a\" is already defined on line 7"},
        ErrorCase{"component size not a size", kProjectHeader + "[components]\nMain = 1.5 MB\n",
                  "t.qms:7: component size \"1.5 MB\" is not a size"},
        ErrorCase{"component named $", kProjectHeader + "[components]\n$ = 1\n",
                  "t.qms:7: a component cannot be named \"$\""},
        ErrorCase{"component listed twice", kProjectHeader + "[components]\nMain = 1\nMAIN = 2\n",
                  "t.qms:8: component \"MAIN\" is already listed on line 7"},
        ErrorCase{"plug-in name with colon", kProjectHeader + "[plugins]\nBad: Name\n",
                  "t.qms:7: a plug-in command name cannot contain"},
        ErrorCase{"plug-in declared twice", kProjectHeader + "[plugins]\nTool\ntool\n",
                  "t.qms:8: plug-in command \"tool\" is already declared on line 7"}));

TEST(SourceParser, ReportsEveryMistakeInOneRun) {
  std::vector<std::string> errors = Errors(kProjectHeader + "Set Varible: A\nComment\nEsle\n");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].substr(0, 8), "t.qms:6:");
  EXPECT_EQ(errors[1].substr(0, 8), "t.qms:8:");
}

// Units count in powers of two, ignore letter case and may follow a blank. Negatives, fractions,
// an empty text, a unit alone and "KiB" are rejected. 9223372036854775807 is INT64_MAX and parses;
// one more overflows and gives nullopt.
TEST(SourceParser, ParseSize) {
  struct Case {
    const char* text;
    std::optional<int64_t> bytes;
  } cases[] = {
      {"0", 0},
      {"1048576", 1048576},
      {"12 KB", 12288},
      {"12kb", 12288},
      {"3 MB", 3 << 20},
      {"2 GB", 2LL << 30},
      {"1 TB", 1LL << 40},
      {"7 B", 7},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"8589934592 GB", std::nullopt},  // 2^33 GB = 2^63 bytes: one past the largest
      {"8589934591 GB", (8589934591LL << 30)},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"MB", std::nullopt},
      {"1.5 MB", std::nullopt},
      {"12 KiB", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSize(c.text), c.bytes) << "\"" << c.text << "\"";
}

TEST(SourceParser, LoadReportsAMissingFile) {
  // A file that cannot be read raises BuildError rather than SourceError.
  EXPECT_THROW(LoadSetupSource("/nonexistent/setup.qms"), BuildError);
}

}  // namespace
}  // namespace qm::builder
