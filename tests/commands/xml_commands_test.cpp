// The XML commands over the XML engine of the build (libxml2 natively, MSXML under
// Wine): what they find and change is checked by reading the result back, not by
// the engine's exact output bytes.
#include "commands/xml_commands.h"

#include <gtest/gtest.h>

#include "command_run.h"
#include "commands/xml_edit.h"
#include "commands/xml_queries.h"
#include "fake_file_platform.h"
#include "script/script_error.h"

namespace qm {
namespace {

using testing::Cmd;
using testing::CommandRun;
using testing::FakeFilePlatform;
using testing::SetVar;

// Item a's text holds a raw newline, item c sits one level down inside group, and item d has no
// text. The cases below rely on each of these.
const char* kConfig =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<config version=\"2\">\n"
    "  <item name=\"a\">first\nline</item>\n"
    "  <item name=\"b\">second</item>\n"
    "  <group><item name=\"c\">third</item></group>\n"
    "  <item name=\"d\"/>\n"
    "</config>\n";

// A parse failure is a non-fatal expectation that carries the engine's message. The document is
// still returned, so the caller's checks run and fail too.
std::unique_ptr<XmlDocument> Parse(std::string_view text) {
  std::unique_ptr<XmlDocument> doc = SystemXmlEngine().NewDocument();
  std::string error;
  EXPECT_TRUE(doc->Parse(text, error)) << error;
  return doc;
}

TEST(XmlQueriesTest, ElementPathValues) {
  auto doc = Parse(kConfig);
  struct Case {
    std::string path, attribute, expected;
  };
  // XmlSettings joins results with $NEWLINE$ and lists matches last first: config\item with name
  // gives d, b, a. Newlines inside text come back as $NEWLINE$ too. An element with empty text
  // still adds an empty entry, so d adds the leading separator. A missing attribute adds nothing,
  // so the result is "", not separators.
  const Case cases[] = {
      {"config", "",
       "$NEWLINE$  first$NEWLINE$line$NEWLINE$  second$NEWLINE$  third$NEWLINE$  $NEWLINE$"},
      {"config", "version", "2"},
      {"config\\item", "name", "d$NEWLINE$b$NEWLINE$a"},
      {"config\\item", "", "$NEWLINE$second$NEWLINE$first$NEWLINE$line"},
      {"config\\group\\item", "name", "c"},
      {"config\\item", "missing", ""},
      {"Config\\item", "name", ""},  // names are compared with their case
      {"config\\nothing\\item", "name", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlSettings(*doc, c.path, c.attribute), c.expected) << c.path;
}

TEST(XmlQueriesTest, TextIsInTheAnsiCodePage) {
  auto doc = Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"\xE2\x82\xAC\">caf\xC3\xA9 \xE2\x98\xBA</r>");
  // Text read from UTF-8 comes back in the ANSI code page, and a character the code page lacks
  // reads as '?'.
  EXPECT_EQ(XmlSettings(*doc, "r", ""), "caf\xE9 ?");
  EXPECT_EQ(XmlSettings(*doc, "r", "a"), "\x80");
  XmlEditRequest request;
  // The second name is new, so the edit adds a child under r. save is true because the document
  // changed.
  request.names = {"r", "n\xE9"};
  request.text = "\xE0 \x80";
  EXPECT_TRUE(EditXml(*doc, request).save);
  std::string bytes, error;
  ASSERT_TRUE(doc->Serialize(bytes, error)) << error;
  // The text the script gave in the code page is written as UTF-8. Text the edit left alone keeps
  // characters the code page could not show.
  EXPECT_NE(bytes.find("\xC3\xA0 \xE2\x82\xAC"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\xE2\x98\xBA"), std::string::npos) << "untouched text keeps its characters";
  // Reparsing the saved bytes and reading the new element gives back the same code-page text, so
  // the conversion round-trips.
  EXPECT_EQ(XmlSettings(*Parse(bytes), "r\\n\xE9", ""), "\xE0 \x80");
}

TEST(XmlQueriesTest, XPathStepsSplitOnlyOutsideQuotesAndBrackets) {
  struct Case {
    std::string text;
    std::vector<std::string> steps;
  };
  // '+' splits steps only outside quotes and brackets, and the spaces around it are trimmed. A
  // trailing '+' gives an empty last step. Empty input gives one empty step, not none.
  const Case cases[] = {
      {"item + @name", {"item", "@name"}},
      {"//item[@name='x+y']+ @name", {"//item[@name='x+y']", "@name"}},
      {"item[position() = 1+1]", {"item[position() = 1+1]"}},
      {"concat(\"a+\", 'b')+x", {"concat(\"a+\", 'b')", "x"}},
      {"a+", {"a", ""}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitXPathSteps(c.text), c.steps) << c.text;
}

TEST(XmlQueriesTest, XPathStepsAndRenderings) {
  auto doc = Parse(kConfig);
  struct Case {
    std::vector<std::string> steps;
    XPathOutput output;
    std::string expected;
  };
  // The first step runs from the document element, since "group" finds config's child. Each later
  // step runs from the nodes the one before found: after item a, following-sibling gives b then d.
  // Value gives "" for an element, and Text keeps the raw newline. A step that finds nothing
  // yields "" rather than an error.
  const Case cases[] = {
      {{"group", "item"}, XPathOutput::Text, "third"},
      {{"item[@name='b']"}, XPathOutput::Name, "item"},
      {{"item[@name='b']"}, XPathOutput::Markup, "<item name=\"b\">second</item>"},
      {{"item[@name='b']"}, XPathOutput::Value, ""},
      {{"item/@name"}, XPathOutput::Value, "a$NEWLINE$b$NEWLINE$d"},
      {{"item[@name='a']", "following-sibling::item/@name"}, XPathOutput::Value, "b$NEWLINE$d"},
      {{"item[@name='a']"}, XPathOutput::Text, "first\nline"},
      {{"nothing", "item"}, XPathOutput::Text, ""},
      {{"//item[@name='x+y']"}, XPathOutput::Name, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EvaluateXPathSteps(*doc, c.steps, c.output), c.expected) << c.steps[0];
  // An unclosed bracket, a count() expression, an empty step and a trailing slash each throw
  // ScriptError.
  for (const char* bad : {"item[", "count(item)", "", "item/"})
    EXPECT_THROW(EvaluateXPathSteps(*doc, {bad}, XPathOutput::Name), ScriptError) << bad;
}

TEST(XmlDocumentTest, NothingOutsideTheBytesIsLoaded) {
  std::string secret = ::testing::TempDir() + "qm-xml-secret.txt";
  FILE* file = fopen(secret.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fputs("SECRET", file);
  fclose(file);
  // Entity e names a file on disk and entity i is internal. Only i expands, so the text is
  // "|inner": the secret file is never read.
  std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret +
                     "\"><!ENTITY i \"inner\">]>\n<r>&e;|&i;</r>";
  auto doc = Parse(text);
  EXPECT_EQ(doc->TextContent(doc->DocumentElement()), "|inner");
  // An external DTD is not fetched either, and does not stop the document.
  auto withDtd = Parse("<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/none.dtd\"><r>x</r>");
  // The DTD address cannot be fetched, yet the parse succeeds and the body reads normally.
  EXPECT_EQ(withDtd->TextContent(withDtd->DocumentElement()), "x");
  remove(secret.c_str());
}

TEST(XmlEditTest, AttributeListsAreCommaTextOfPairs) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Each quoted item is "name,value", and items are separated by commas. Doubled quotes escape a
  // quote, a bare name gets an empty value, and an empty list gives no pairs.
  EXPECT_EQ(ParseXmlAttributeList("\"name,z\""), (Pairs{{"name", "z"}}));
  EXPECT_EQ(ParseXmlAttributeList("\"name,a\",\"extra,1\""), (Pairs{{"name", "a"}, {"extra", "1"}}));
  EXPECT_EQ(ParseXmlAttributeList("\"title,\"\"two words\"\"\""), (Pairs{{"title", "two words"}}));
  EXPECT_EQ(ParseXmlAttributeList("flag"), (Pairs{{"flag", ""}}));
  EXPECT_EQ(ParseXmlAttributeList(""), Pairs{});
}

class XmlCommandsTest : public ::testing::Test {
 protected:
  XmlCommandsTest()
      : run([this](CommandTable& table) { RegisterXmlCommands(table, fs, SystemXmlEngine()); }) {
    fs.AddFolder("C:\\x");
  }

  const char* kFile = "C:\\x\\conf.xml";
  const char* kSimple =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<config>\n"
      "  <item name=\"a\">one</item>\n"
      "  <item name=\"b\">two</item>\n"
      "</config>\n";

  // Edit XML File: path, element path, text, attributes, operation, all matches, then
  // the output format, preserve-whitespace and backup flags.
  void Edit(const std::string& elements, const std::string& text, const std::string& attributes, int operation,
            bool allMatches, int format = 0, bool preserve = true, bool backup = false,
            const std::string& path = "C:\\x\\conf.xml") {
    // The encoding is always "UTF-8" here. Flags are passed as the strings TRUE and FALSE.
    run.Run({Cmd("Edit XML File", {path, "UTF-8", std::to_string(format), elements, text, attributes,
                                   std::to_string(operation), allMatches ? "TRUE" : "FALSE",
                                   preserve ? "TRUE" : "FALSE", backup ? "TRUE" : "FALSE"})});
  }

  // Evaluates XPath on the file as it is now.
  std::string Query(const std::string& xpath, XPathOutput output = XPathOutput::Value) {
    // The file is reparsed each time, so the result reflects the last write. The expression runs
    // from the document element.
    return EvaluateXPathSteps(*Parse(fs.Content(kFile)), {xpath}, output);
  }

  FakeFilePlatform fs;
  CommandRun run;
};

TEST_F(XmlCommandsTest, ReadingCommandsOverFiles) {
  fs.AddFile(kFile, kSimple);
  fs.AddFile("C:\\x\\broken.xml", "<config><item></config>");
  // A file that does not parse and a file that does not exist both give empty results, not script
  // errors. Output code 3 returns text, so item a plus its following sibling gives "two".
  run.Run({
      SetVar("F", kFile),
      Cmd("Get XML File Settings", {"NAMES", "$F$", "config\\item", "name"}),
      Cmd("Get XML File Settings", {"BROKEN", "C:\\x\\broken.xml", "config", ""}),
      Cmd("Get XML File Settings", {"NONE", "C:\\x\\none.xml", "config", ""}),
      Cmd("Evaluate XPath Query", {"$F$", "item[@name='a'] + following-sibling::item", "TEXT", "3"}),
      Cmd("Evaluate XPath Query", {"C:\\x\\none.xml", "item", "NOFILE", "1"}),
  });
  EXPECT_EQ(run.Error(), "");
  EXPECT_EQ(run.vars.Get("NAMES"), "b$NEWLINE$a");
  EXPECT_EQ(run.vars.Get("BROKEN"), "");
  EXPECT_EQ(run.vars.Get("NONE"), "");
  EXPECT_EQ(run.vars.Get("TEXT"), "two");
  EXPECT_EQ(run.vars.Get("NOFILE"), "");

  // Codes out of range and non-numeric codes are run-time errors.
  for (const char* code : {"4", "-1", "x"}) {
    run.Run({Cmd("Evaluate XPath Query", {kFile, "item", "R", code})});
    EXPECT_NE(run.Error(), "") << code;
  }
  run.Run({Cmd("Evaluate XPath Query", {kFile, "item[", "R", "1"})});
  // The error message names the expression that failed.
  EXPECT_NE(run.Error().find("item["), std::string::npos) << run.Error();
}

TEST_F(XmlCommandsTest, EditOperations) {
  struct Case {
    const char* what;
    std::string elements, text, attributes;
    int operation;
    bool allMatches;
    std::string query, expected;
  };
  // Operations are 0 set, 1 update, 2 add, 3 delete and 4 remove attributes. Without all-matches
  // only the last match counts: set turns a,b into a,z, and deleting "one" named a deletes
  // nothing. Update changes only attributes that already exist and creates no missing path. Delete
  // needs the text and the attributes to match. Remove with an empty list clears the attributes of
  // the last match, and with names it removes those names whatever their listed values.
  const Case cases[] = {
      {"set changes the last match", "config\\item", "new", "\"name,z\"", 0, false, "item/@name", "a$NEWLINE$z"},
      {"set text", "config\\item", "new", "\"name,z\"", 0, false, "item[2]", "new"},
      {"set every match", "config\\item", "", "\"name,z\"", 0, true, "item/@name", "z$NEWLINE$z"},
      {"set adds attributes", "config\\item", "", "\"extra,1\"", 0, false, "item/@extra", "1"},
      {"update changes only what exists", "config\\item", "", "\"name,q\",\"extra,1\"", 1, false,
       "item/@name|item/@extra", "a$NEWLINE$q"},
      {"add appends", "config\\item", "three", "\"name,c\"", 2, false, "item/@name", "a$NEWLINE$b$NEWLINE$c"},
      {"add creates the path", "config\\group\\item", "x", "", 2, false, "group/item", "x"},
      {"set creates the path", "config\\group\\item", "x", "", 0, false, "group/item", "x"},
      {"update leaves a missing path", "config\\group\\item", "x", "", 1, false, "count(group)", ""},
      {"delete a match", "config\\item", "two", "\"name,b\"", 3, false, "item/@name", "a"},
      {"delete looks at the last only", "config\\item", "one", "\"name,a\"", 3, false, "item/@name",
       "a$NEWLINE$b"},
      {"delete every match", "config\\item", "one", "\"name,a\"", 3, true, "item/@name", "b"},
      {"delete needs the same attributes", "config\\item", "two", "", 3, false, "item/@name", "a$NEWLINE$b"},
      {"remove all attributes", "config\\item", "", "", 4, false, "item/@name", "a"},
      {"remove named attributes", "config\\item", "", "\"name,ignored\"", 4, true, "item/@name", ""},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of kSimple, so the edits do not pile up.
    fs.nodes.clear();
    fs.AddFolder("C:\\x");
    fs.AddFile(kFile, kSimple);
    Edit(c.elements, c.text, c.attributes, c.operation, c.allMatches);
    EXPECT_EQ(run.Error(), "") << c.what;
    std::string result;
    // count() cannot be evaluated, so the case asks for group by name, and "" means no group was
    // created.
    if (c.query.rfind("count(", 0) == 0) {
      result = Query("group", XPathOutput::Name);
    } else {
      // Text after '|' is a second query that must find nothing. For update this proves
      // item/@extra was not added.
      size_t bar = c.query.find('|');
      result = Query(c.query.substr(0, bar), XPathOutput::Text);
      if (bar != std::string::npos) {
        EXPECT_EQ(Query(c.query.substr(bar + 1)), "") << c.what;
      }
    }
    EXPECT_EQ(result, c.expected) << c.what;
  }
}

TEST_F(XmlCommandsTest, AddingAnElementThatExistsLeavesTheFileUntouched) {
  fs.AddFile(kFile, kSimple);
  Edit("config\\item", "one", "\"name,a\"", 2, true);
  // An add that would duplicate an existing element writes nothing at all.
  EXPECT_TRUE(fs.writes.empty());
  EXPECT_EQ(fs.Content(kFile), kSimple);
}

TEST_F(XmlCommandsTest, DeletingTheDocumentElementKeepsTheFile) {
  fs.AddFile(kFile, kSimple);
  Edit("config", "", "", 3, false);
  ASSERT_TRUE(fs.Has(kFile));
  // Deleting the document element keeps the file but removes config from its content.
  EXPECT_EQ(fs.Content(kFile).find("config"), std::string::npos) << fs.Content(kFile);
}

TEST_F(XmlCommandsTest, AMissingFileIsCreatedOnlyBySetAndAdd) {
  // Update, delete and remove on a missing file create nothing.
  for (int operation : {1, 3, 4}) {
    Edit("settings\\general\\lang", "en", "", operation, false);
    EXPECT_FALSE(fs.Has(kFile)) << operation;
  }
  // Set creates the file with the whole element path, the attribute and a UTF-8 declaration.
  Edit("settings\\general\\lang", "en", "\"code,1033\"", 0, false);
  ASSERT_TRUE(fs.Has(kFile));
  EXPECT_EQ(Query("general/lang", XPathOutput::Text), "en");
  EXPECT_EQ(Query("general/lang/@code"), "1033");
  EXPECT_NE(fs.Content(kFile).find("UTF-8"), std::string::npos) << fs.Content(kFile);
}

TEST_F(XmlCommandsTest, BackupsTakeTheNextFreeNumber) {
  fs.AddFile(kFile, kSimple);
  fs.AddFile(std::string(kFile) + ".backup. 0", "zero");
  fs.AddFile(std::string(kFile) + ".backup. 1", "one");
  Edit("config\\item", "changed", "", 0, false, 0, true, true);
  // The backup takes the first unused ".backup. N": 0 and 1 exist, so the old content goes to 2
  // and the older backups stay as they were.
  EXPECT_EQ(fs.Content(std::string(kFile) + ".backup. 2"), kSimple);
  EXPECT_EQ(fs.Content(std::string(kFile) + ".backup. 0"), "zero");
  EXPECT_EQ(Query("item[2]", XPathOutput::Text), "changed");
}

TEST_F(XmlCommandsTest, AFileThatDoesNotParseIsNeverReplaced) {
  const char* broken = "<config><item name=\"a\">one</config>";
  fs.AddFile(kFile, broken);
  for (int operation : {0, 2}) {
    // A backup is requested, yet the unparseable file is still left alone, and LASTERROR names it.
    Edit("config\\item", "x", "", operation, false, 2, false, true);
    EXPECT_EQ(fs.Content(kFile), broken);
    EXPECT_NE(run.vars.Get("LASTERROR").find("conf.xml"), std::string::npos) << run.vars.Get("LASTERROR");
  }
}

TEST_F(XmlCommandsTest, ADocumentElementOfAnotherNameIsReplacedOnlyWithABackup) {
  // A typo, a prefix or another letter case is as likely as another document:
  // without a backup the file stays as it is and the script learns why.
  for (const char* other : {"<Config><item>keep</item></Config>",
                            "<x:config xmlns:x=\"urn:x\"><item>keep</item></x:config>",
                            "<settings><item>keep</item></settings>"}) {
    fs.nodes.clear();
    fs.AddFolder("C:\\x");
    fs.AddFile(kFile, other);
    for (int operation : {0, 2}) {
      // Without a backup the file is unchanged for both set and add, and LASTERROR names the file.
      Edit("config\\item", "x", "", operation, false, 2, false, false);
      EXPECT_EQ(fs.Content(kFile), other) << operation;
      EXPECT_NE(run.vars.Get("LASTERROR").find("conf.xml"), std::string::npos) << other;
    }
    EXPECT_FALSE(fs.Has(std::string(kFile) + ".backup. 0"));

    // With a backup the old document goes to ".backup. 0" and the file is rebuilt under config, so
    // item reads x.
    Edit("config\\item", "x", "", 0, false, 0, true, true);
    EXPECT_EQ(fs.Content(std::string(kFile) + ".backup. 0"), other);
    EXPECT_EQ(Query("item", XPathOutput::Text), "x") << other;
  }
}

TEST_F(XmlCommandsTest, ScriptTextThatCannotBeXmlIsARunTimeError) {
  fs.AddFile(kFile, kSimple);
  // Deeper than parsers read back.
  std::string deepPath = "config";
  // "config" plus kMaxXmlPathNames more names is one name over the limit.
  for (size_t i = 0; i < kMaxXmlPathNames; ++i) deepPath += "\\x";
  struct Case {
    std::string elements, text, attributes;
  };
  const Case cases[] = {
      {"config\\bad name", "", ""},
      {"config\\1st", "", ""},
      {"config\\item", "", "\"\"\"bad name\"\",1\""},
      {"config\\item", "", "\"ok,$CONTROL$\""},
      {"config\\item", "text$CONTROL$", ""},
      {deepPath, "", ""},
  };
  for (const Case& c : cases) {
    // CONTROL holds byte 0x01, which XML 1.0 text cannot contain. A name with a space, a name
    // starting with a digit, a bad attribute name or value, control text and an overlong path each
    // fail, and the file stays kSimple.
    run.Run({SetVar("CONTROL", "\x01"),
             Cmd("Edit XML File", {kFile, "", "0", c.elements, c.text, c.attributes, "0", "FALSE", "FALSE", "FALSE"})});
    EXPECT_NE(run.Error(), "") << c.elements << " " << c.text << " " << c.attributes;
    EXPECT_EQ(fs.Content(kFile), kSimple);
  }
  for (const char* code : {"5", "x"}) {
    // Operation 5 and a non-numeric operation are errors.
    run.Run({Cmd("Edit XML File", {kFile, "", "0", "config", "", "", code, "FALSE", "FALSE", "FALSE"})});
    EXPECT_NE(run.Error(), "") << code;
  }
}

TEST_F(XmlCommandsTest, OutputFormats) {
  // Flat drops the whitespace between elements; indented regenerates it; whitespace
  // kept by request stays as it is.
  struct Case {
    int format;
    bool preserve;
    std::string text;  // of the document element, after the edit
  };
  // Flat joins the texts "one", "two" and "x" with nothing between them. Indented rebuilds
  // whitespace around the new group. Format 0 and preserved whitespace both keep the original
  // spacing and append the group unindented.
  const Case cases[] = {
      {1, false, "onetwox"},
      {2, false, "$NEWLINE$  one$NEWLINE$  two$NEWLINE$  $NEWLINE$    x$NEWLINE$  $NEWLINE$"},
      {2, true, "$NEWLINE$  one$NEWLINE$  two$NEWLINE$x"},
      {0, false, "$NEWLINE$  one$NEWLINE$  two$NEWLINE$x"},
  };
  for (const Case& c : cases) {
    fs.nodes.clear();
    fs.AddFolder("C:\\x");
    fs.AddFile(kFile, kSimple);
    Edit("config\\group\\item", "x", "", 2, false, c.format, c.preserve);
    // Reading config's text back shows the whitespace each format left in the file.
    run.Run({Cmd("Get XML File Settings", {"TEXT", kFile, "config", ""})});
    EXPECT_EQ(run.vars.Get("TEXT"), c.text) << "format " << c.format << ", preserve " << c.preserve;
  }
}

}  // namespace
}  // namespace qm
