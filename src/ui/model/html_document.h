// The small part of HTML a wizard page's viewer shows: paragraphs, line
// breaks, headings, bold, italic and underlined text, lists, rules,
// preformatted text, links (hot spots) with their URLs, the title, and a meta
// refresh. Everything else is read past; script and style contents are
// dropped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::ui {

struct HtmlRun {
  std::string text;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool preformatted = false;
  int heading = 0;   // 1 to 6 inside a heading
  std::string link;  // the URL of the hot spot the text belongs to

  bool SameStyle(const HtmlRun& other) const {
    return bold == other.bold && italic == other.italic && underline == other.underline &&
           preformatted == other.preformatted && heading == other.heading && link == other.link;
  }
};

struct HtmlBlock {
  enum class Kind { Paragraph, ListItem, Rule } kind = Kind::Paragraph;
  int indent = 0;  // list nesting
  bool centered = false;
  std::vector<HtmlRun> runs;
};

struct HtmlRefresh {
  int delaySeconds = 0;
  std::string url;
};

struct HtmlDocument {
  std::string title;
  std::optional<HtmlRefresh> refresh;
  std::vector<HtmlBlock> blocks;
};

HtmlDocument ParseHtml(std::string_view html);

// A plain text file shown in the viewer: one paragraph per line, as written.
HtmlDocument PlainTextDocument(std::string_view text);

// Decodes character references (&amp; &#169; &#xA9; ...) into 8-bit text;
// characters outside Latin-1 become "?".
std::string DecodeEntities(std::string_view text);

}  // namespace qm::ui
