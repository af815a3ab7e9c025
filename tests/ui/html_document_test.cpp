#include "ui/model/html_document.h"

#include <gtest/gtest.h>

namespace qm::ui {
namespace {

// The document as text: blocks on lines, runs as [style:text].
std::string Describe(const HtmlDocument& document) {
  std::string out;
  for (const HtmlBlock& block : document.blocks) {
    if (block.kind == HtmlBlock::Kind::Rule) {
      out += "----\n";
      continue;
    }
    if (block.kind == HtmlBlock::Kind::ListItem) out += "* ";
    for (const HtmlRun& run : block.runs) {
      std::string style;
      if (run.heading) style += "h" + std::to_string(run.heading);
      if (run.bold) style += "b";
      if (run.italic) style += "i";
      if (run.underline) style += "u";
      if (!run.link.empty()) style += "@" + run.link;
      out += style.empty() ? run.text : "[" + style + ":" + run.text + "]";
    }
    out += "\n";
  }
  return out;
}

TEST(HtmlDocument, BlocksRunsAndLinks) {
  const struct {
    const char* html;
    const char* blocks;
  } cases[] = {
      {"Hello   <b>big</b>\n world", "Hello [b:big] world\n"},
      {"<p>One</p><p>Two<br>Three</p>", "One\nTwo\nThree\n"},
      {"<h1>Title</h1>text", "[h1b:Title]\ntext\n"},
      {"<ul><li>a</li><li>b <i>c</i></li></ul>", "* a\n* b [i:c]\n"},
      {"See <a href=\"setup.exe /q\">the tool</a>.", "See [u@setup.exe /q:the tool].\n"},
      {"<a href='x.htm'>x</a><hr>after", "[u@x.htm:x]\n----\nafter\n"},
      {"<script>alert('<p>')</script><style>p{}</style>shown", "shown\n"},
      {"<!-- <b>hidden</b> -->shown", "shown\n"},
      {"&lt;b&gt; &amp; &copy; &#65;&#x42; &bogus; &", "<b> & \xA9 AB &bogus; &\n"},
      {"<pre>a  b\nc</pre>", "a  b\nc\n"},
      {"3 < 4 and 5>2", "3 < 4 and 5>2\n"},
      {"<b>unclosed", "[b:unclosed]\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(ParseHtml(c.html)), c.blocks) << c.html;
}

TEST(HtmlDocument, TitleAndRefresh) {
  HtmlDocument document = ParseHtml(
      "<html><head><title> Next &amp; last </title>"
      "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"5; URL=page2.htm\"></head><body>x</body></html>");
  EXPECT_EQ(document.title, "Next & last");
  ASSERT_TRUE(document.refresh);
  EXPECT_EQ(document.refresh->delaySeconds, 5);
  EXPECT_EQ(document.refresh->url, "page2.htm");
  EXPECT_FALSE(ParseHtml("<meta http-equiv=refresh content=\"5\">").refresh) << "a refresh without URL goes nowhere";
  EXPECT_FALSE(ParseHtml("<meta name=\"refresh\" content=\"1; url=a.htm\">").refresh);
}

TEST(HtmlDocument, PlainTextKeepsItsLines) {
  HtmlDocument document = PlainTextDocument("a  <b>\r\n\r\nc");
  EXPECT_EQ(Describe(document), "a  <b>\n\nc\n");
}

}  // namespace
}  // namespace qm::ui
